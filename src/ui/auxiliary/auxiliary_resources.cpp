#include "ui/auxiliary/auxiliary_resources.h"

#include <QtGlobal>

// The resource macro has to be used outside any namespace.
static void RegisterAuxiliaryResources() {
    Q_INIT_RESOURCE(auxiliary);
}

namespace pellucor {

void InitAuxiliaryResources() {
    static const bool registered = (RegisterAuxiliaryResources(), true);
    Q_UNUSED(registered);
}

} // namespace pellucor

#pragma once

namespace pellucor {

// Registers the pictures of the auxiliary windows and their tool bar buttons. They live in a
// static library, whose resources the linker keeps only when asked. Safe to call repeatedly.
void InitAuxiliaryResources();

} // namespace pellucor

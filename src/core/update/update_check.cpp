#include "core/update/update_check.h"

#include "core/app/app_identity.h"
#include "core/error.h"
#include "core/net/form_post.h"
#include "core/options/maker_site.h"
#include "core/text/line_list.h"
#include "core/update/machine_guid.h"
#include "core/update/scrambler.h"
#include "core/update/system_description.h"
#include "core/update/tag_value.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace pellucor {
namespace {

const QString kShowUpdate = QStringLiteral("ShowUpdate");
const QString kLastUpdateCheck = QStringLiteral("LastUpdateCheck");
const QString kLastUpdateCheckCount = QStringLiteral("LastUpdateCheckCount");
const QString kInstalledVersion = QStringLiteral("InstalledVersion");
const QString kHowMany = QStringLiteral("HowMany");
const QString kCurrentVersion = QStringLiteral("CurrentVersion");
const QString kCurrentUrl = QStringLiteral("CurrentURL");

constexpr int kRequestsPerDay = 5;
constexpr int kPopupRequestsPerDay = 3;
const QString kServicePath = QStringLiteral("/php/check2.php");
const QString kCr = QStringLiteral("\r");

// The run's view of the store: reads give their defaults and writes are skipped when it is not
// open, and a failed write is let go, because the check does not depend on its state being kept.
class StoreAccess {
public:
    explicit StoreAccess(const UpdateStore *store) : m_store(store) {}
    QString readString(const QString &name) const {
        return m_store ? m_store->readString(name) : QString();
    }
    int readInteger(const QString &name, int fallback) const {
        return m_store ? m_store->readInteger(name, fallback) : fallback;
    }
    void write(const QString &name, const QString &value) const {
        if (!m_store)
            return;
        try {
            m_store->writeString(name, value);
        } catch (const Error &) {
        }
    }

private:
    const UpdateStore *m_store;
};

class ErrorRecord {
public:
    explicit ErrorRecord(UpdateCheckState &state) : m_state(state) {
        m_state.CheckErrors.clear();
        m_state.CheckFailed = false;
    }
    void add(const QString &entry) {
        if (entry.trimmed().isEmpty())
            return;
        if (!m_state.CheckErrors.isEmpty())
            m_state.CheckErrors += kCr + kCr;
        m_state.CheckErrors += entry;
        m_state.CheckFailed = true;
    }
    void forget() {
        m_state.CheckErrors.clear();
        m_state.CheckFailed = false;
    }
    bool failed() const { return m_state.CheckFailed; }

private:
    UpdateCheckState &m_state;
};

// Whole decimal text with an optional sign that fits 32 bits.
bool IsInt32Text(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value >= INT_MIN && value <= INT_MAX;
}

QString LineAt(const QStringList &lines, qsizetype number) {
    return number <= lines.size() ? lines.at(number - 1) : QString();
}

} // namespace

UpdateCheckInputs UpdateCheckInputs::ForProgram(const QString &configBase) {
    UpdateCheckInputs inputs;
    inputs.storePath = UpdateStore::DefaultPath(configBase, AppCompanyName(), AppProductName());
    inputs.endpoint = MakerHost() + kServicePath;
    inputs.appCaption = AppCaption();
    inputs.appVersion = AppVersion();
    inputs.machineGuid = [] {
        return ReadMachineGuid();
    };
    const QLocale locale = QLocale::system();
    inputs.today = [locale] {
        return ShortDateText(QDate::currentDate(), locale);
    };
    inputs.localeName = [locale] {
        return CurrentLocaleName(locale);
    };
    inputs.osDescription = OsDescription(OsVersion::Current());
    return inputs;
}

UpdateCheckState &ProgramUpdateCheck() {
    static auto *state = new UpdateCheckState;
    return *state;
}

bool ClaimProgramUpdateCheck() {
    static std::atomic<bool> claimed{false};
    return !claimed.exchange(true);
}

void RunUpdateCheck(const UpdateCheckInputs &inputs, UpdateCheckState &state) {
    state.UpdateCheckDone.store(false, std::memory_order_relaxed);
    ErrorRecord errors(state);

    QString guid;
    try {
        guid = inputs.machineGuid();
    } catch (const std::exception &) {
        guid.clear();
        errors.add(QStringLiteral("Error: GUID generate problem!"));
    }

    state.store.reset();
    try {
        state.store = std::make_unique<UpdateStore>(inputs.storePath);
    } catch (const std::exception &) {
        errors.add(QStringLiteral("Error: Registry open problem!"));
    }
    const StoreAccess store(state.store.get());

    const QString lastDate = store.readString(kLastUpdateCheck);
    int count = store.readInteger(kLastUpdateCheckCount, 0);
    const QString installed = store.readString(kInstalledVersion);

    // Checks run since this version was first seen.
    int howMany = qMax(0, store.readInteger(kHowMany, 0));
    if (installed != inputs.appVersion)
        howMany = 0;
    if (howMany < INT_MAX)
        ++howMany;
    store.write(kHowMany, QString::number(howMany));
    store.write(kInstalledVersion, inputs.appVersion);

    const QString storedUrl = store.readString(kCurrentUrl);
    if (!storedUrl.isEmpty())
        state.DownloadUrl = UnscrambleText(storedUrl);

    state.ShowUpdate = store.readInteger(kShowUpdate, 1);

    const QString today = inputs.today();
    if (state.ShowUpdate == 0 || (lastDate == today && count >= kRequestsPerDay)) {
        state.UpdateCheckDone.store(true, std::memory_order_release);
        return;
    }

    // The request counts even when it fails.
    count = lastDate != today ? 1 : count + 1;
    store.write(kLastUpdateCheck, today);
    store.write(kLastUpdateCheckCount, QString::number(count));

    try {
        QStringList fields = {
            QStringLiteral("cmd=check"),
            QStringLiteral("appname=") + inputs.appCaption,
            QStringLiteral("version=") + inputs.appVersion,
            QStringLiteral("os=") + inputs.osDescription,
        };
        try {
            fields.append(QStringLiteral("local=") + inputs.localeName());
        } catch (const std::exception &) {
            errors.add(QStringLiteral("Error: LocaleName2 problem!"));
        }
        fields.append(QStringLiteral("guid=") + guid);
        fields.append(QStringLiteral("howmany=") + QString::number(howMany));

        QString response;
        try {
            response = PostFormFields(QStringLiteral("https://") + inputs.endpoint, fields,
                                      inputs.timeoutMs);
        } catch (const Error &secureFailure) {
            errors.add(QStringLiteral("HTTPS Response:") + kCr + secureFailure.message());
            try {
                response = PostFormFields(QStringLiteral("http://") + inputs.endpoint, fields,
                                          inputs.timeoutMs);
                // An answer after all: what went wrong on the way no longer matters.
                errors.forget();
            } catch (const Error &plainFailure) {
                errors.add(QStringLiteral("HTTP Response:") + kCr + plainFailure.message());
            }
        }

        const QStringList lines = SplitLines(response);
        if (response.startsWith(QLatin1String("ERROR")))
            errors.add(QStringLiteral("INVALIDSERVERRESPONSE"));
        if (!errors.failed()) {
            const QString status = ExtractTagValue(LineAt(lines, 4), QStringLiteral("result"));
            if (status != QLatin1String("0") && status != QLatin1String("1"))
                errors.add(QStringLiteral("INVALIDSERVERRESPONSE"));
        }
        if (!errors.failed()) {
            state.LatestVersion = ExtractTagValue(LineAt(lines, 1), QStringLiteral("version"));
            store.write(kCurrentVersion, state.LatestVersion);
            state.DownloadUrl = ExtractTagValue(LineAt(lines, 2), QStringLiteral("url"));
            store.write(kCurrentUrl, ScrambleText(state.DownloadUrl));

            // Any other version text counts as news; only a number-like one is announced.
            if (state.LatestVersion != inputs.appVersion) {
                const QString digits = QString(state.LatestVersion).remove(QLatin1Char('.'));
                if (IsInt32Text(digits) && state.ShowUpdate == 1 &&
                    (lastDate != today || count <= kPopupRequestsPerDay))
                    state.ShowUpdatePopup = true;
            }
        }
    } catch (const Error &error) {
        errors.add(QStringLiteral("Error Error:") + kCr + error.message());
    } catch (const std::exception &error) {
        errors.add(QString::fromLatin1(typeid(error).name()) + QStringLiteral(" Error:") + kCr +
                   QString::fromLocal8Bit(error.what()));
    }

    state.UpdateCheckDone.store(true, std::memory_order_release);
}

namespace {

// Checkers made and not yet through their run. The program may end while one runs (the window
// closed within a second of start, or while the service is slow to answer); the thread would
// then run on into the tearing-down of the libraries it uses and crash the process on its way
// out. So the end of the application object waits for them, a bounded time: by then the
// network library has asked every transfer to stop, and what is left of a check is quick.
std::mutex g_checkersMutex;
std::condition_variable g_checkersEnded;
int g_runningCheckers = 0;
constexpr auto kEndWait = std::chrono::seconds(5);

void WaitForRunningCheckers() {
    std::unique_lock lock(g_checkersMutex);
    g_checkersEnded.wait_for(lock, kEndWait, [] { return g_runningCheckers == 0; });
}

} // namespace

TChecker::TChecker(UpdateCheckInputs inputs, UpdateCheckState &state)
    : m_inputs(std::move(inputs)), m_state(state) {
    static std::once_flag waitAtEnd;
    std::call_once(waitAtEnd, [] { qAddPostRoutine(WaitForRunningCheckers); });
    // Counted from here, not from the start of run(): the program may end before the new
    // thread gets to run at all.
    std::lock_guard lock(g_checkersMutex);
    ++g_runningCheckers;
    m_counted = true;
}

TChecker::~TChecker() {
    bool ended = false;
    {
        std::lock_guard lock(g_checkersMutex);
        ended = !m_counted;
    }
    // One that is through its check has only to leave run(): a thread object destroyed before
    // that ends the process.
    if (ended)
        wait();
    uncount(); // one that never ran
}

void TChecker::uncount() {
    {
        std::lock_guard lock(g_checkersMutex);
        if (!m_counted)
            return;
        m_counted = false;
        --g_runningCheckers;
    }
    g_checkersEnded.notify_all();
}

void TChecker::run() {
    // An unexpected failure leaves UpdateCheckDone false: the window then never acts on the check.
    const QString failure = FailureMessageOf([this] { RunUpdateCheck(m_inputs, m_state); });
    if (!failure.isEmpty())
        m_state.CheckErrors += kCr + kCr + failure;
    uncount();
}

} // namespace pellucor

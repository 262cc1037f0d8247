#include "ramka/list_print.h"

#include "ramka/list_export.h"
#include "ramka/progress_thread.h"

#include "funkcje/translation.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ramka {

namespace {

int twips(double value)
{
    return int(std::trunc(value));
}

} // namespace

bool isRowCheckField(const QString &field)
{
    return field == QLatin1String("czy_zaznaczono") || field == QLatin1String("czy_zaznaczono_ramka");
}

PrintColumns printColumns(const std::vector<PrintSource> &sources, const QString &extraTitle)
{
    PrintColumns out;
    const double factor = kTwipsPerPixel;
    int x = twips(10 * factor);
    int n = 0;
    for (const PrintSource &s : sources) {
        if (isRowCheckField(s.field))
            continue;
        if (++n > kPrintMaxColumns)
            continue;
        field_info f;
        f.nazwa = QStringLiteral("pole") + QString::number(n);
        f.tytul = s.caption;
        f.podsumowanie = s.summary;
        f.wyrownanie = s.alignment;
        f.numeric = s.numeric;
        f.lewa = x;
        f.szerokosc = twips(s.width * factor);
        if (x < kPrintPageLimit) {
            out.fitCount = n;
        } else {
            f.tytul.clear();
            f.podsumowanie.clear();
        }
        x = twips((s.width + 2) * factor + x);
        out.pola.push_back(f);
        out.fields << s.field;
    }
    if (!extraTitle.isEmpty()) {
        field_info f;
        f.nazwa = QStringLiteral("!podsumowanie");
        f.tytul = extraTitle;
        out.pola.push_back(f);
    }
    return out;
}

QString printDateRangeText(const PrintDateRange &r, const QString &allWord,
                           const QString &fromWord, const QString &toWord)
{
    if (!r.panelVisible || (!r.fromVisible && !r.toVisible))
        return QString();
    const int d1 = int(std::trunc(r.from.Val));
    const int d2 = int(std::trunc(r.to.Val));
    QString text;
    if (d1 == 0 && d2 == 0) {
        text = allWord;
    } else {
        if (r.fromVisible && d1 != 0) {
            if (d2 == 0)
                text += fromWord + QLatin1Char(' ');
            text += FormatDateTime(QStringLiteral("dd-MM-yyyy"), TDateTime(d1));
        }
        if (r.toVisible && d2 != 0) {
            if (!text.isEmpty())
                text += QStringLiteral(" - ");
            if (d1 == 0)
                text += toWord + QLatin1Char(' ');
            text += FormatDateTime(QStringLiteral("dd-MM-yyyy"), TDateTime(d2));
        }
    }
    return text.isEmpty() ? text : QStringLiteral("- ") + text;
}

crystal_param printJob(const QString &reportPath, const PrintParams &p, std::deque<field_info> pola)
{
    crystal_param job;
    job.ReportName = reportPath;
    job.ParamsByName.resize(7);
    const std::pair<const char *, QString> values[] = {
        { "@nazwa_programu", p.programName },
        { "@data_rap", QString::number(std::abs(p.reportDates)) },
        { "@tytul", p.title },
        { "@uzytk_rap", p.userName },
        { "@nazwa_pliku", p.title },
        { "@nazwa_pliku2", p.dateRange },
        // A list's preview is titled the same whatever rows are selected: with the list's name
        // and the report's title.
        { "@chrome_tabs_caption", QString() },
    };
    for (size_t i = 0; i < job.ParamsByName.size(); ++i) {
        job.ParamsByName[i].name = QString::fromLatin1(values[i].first);
        job.ParamsByName[i].value = values[i].second;
    }
    job.Pola = std::move(pola);
    return job;
}

QString callPrintEngine(run_crystal_ext_fn engine, const crystal_param &job,
                        const QString &dataFile, intptr_t tag, TApplication *application,
                        int modal, bool preview)
{
    // The engine reads the data inside the call; the file must not outlive it.
    struct RemoveAfterCall
    {
        QString path;
        ~RemoveAfterCall() { QFile::remove(rtl::NativePath(path)); }
    } removeAfterCall{dataFile};

    QString result;
    QString outFile;
    int answer = 6;
    engine(&result, tag, application, 0, job, modal, preview, &outFile, &answer, false, nullptr, 1,
           0, 0, false);
    return result;
}

namespace {

// Why a file of the print cannot be used, in the user's words: what stands in its place when it
// is not a regular file, else what the system said.
QString fileRefusalReason(const QByteArray &path, int error)
{
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_jest_dowiazaniem"));
        if (!S_ISREG(st.st_mode))
            return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_nie_jest_zwykly"));
    }
    if (error == EACCES || error == EPERM)
        return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_brak_prawa"));
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the print's rows into its data file, UTF-8 with its mark, CR LF. Whatever stands under
// the name is never written through: a regular file (one a print left behind, whoever's) is
// replaced by a new one, anything else stops the print. The user's words when it cannot be
// written, naming it; empty when written.
QString writePrintDataFile(
    const QString &dataFile, const std::function<void(const ExportLine &)> &writeRows)
{
    const QByteArray path = QFile::encodeName(rtl::NativePath(dataFile));
    const auto refused = [&](int error) {
        return TekstZParametrami(QStringLiteral("Resstrings_IDS_wydruk_listy_plik_danych"),
            rtl::NativePath(dataFile), fileRefusalReason(path, error));
    };
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return refused(0);
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return refused(errno);
    }
    // A new file: nothing planted under the name meanwhile is followed or opened.
    const int fd
        = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return refused(errno);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(path.constData());
        return refused(EIO);
    }
    std::string block = "\xEF\xBB\xBF";
    int error = 0;
    const auto flush = [&] {
        errno = 0;
        if (!error && file.write(block.data(), qint64(block.size())) != qint64(block.size()))
            error = errno ? errno : EIO;
        block.clear();
    };
    writeRows([&](const QString &line) {
        const QByteArray utf8 = line.toUtf8();
        block.append(utf8.constData(), size_t(utf8.size()));
        block += "\r\n";
        if (block.size() >= 1 << 16)
            flush();
    });
    flush();
    errno = 0;
    if (!error && !file.flush())
        error = errno ? errno : EIO;
    file.close();
    if (error) {
        ::unlink(path.constData());
        return refused(error);
    }
    return QString();
}

} // namespace

PrintDataLock::PrintDataLock(const QString &dataFile)
{
    const QString lockFile = LockFileOf(dataFile);
    const QByteArray path = QFile::encodeName(rtl::NativePath(lockFile));
    // Never through a link, never waiting on a fifo: only a regular file locks the prints.
    m_fd = rtl::OpenSharedFile(path, O_RDWR | O_CREAT);
    const int error = errno;
    // One made by a user whose umask kept it from the group can still be locked through reading.
    if (m_fd < 0 && error == EACCES)
        m_fd = rtl::OpenSharedFile(path, O_RDONLY);
    // Without the lock two prints would mix their rows: the print stops and says why.
    if (m_fd < 0)
        m_refusal = TekstZParametrami(QStringLiteral("Resstrings_IDS_wydruk_listy_blokada"),
            rtl::NativePath(lockFile), fileRefusalReason(path, error));
}

PrintDataLock::~PrintDataLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PrintDataLock::LockFileOf(const QString &dataFile)
{
    return dataFile + QStringLiteral(".lock");
}

bool PrintDataLock::TryTake()
{
    if (m_fd < 0)
        return m_taken = false;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return m_taken = true;
        // A file system that keeps no locks lets the print go on as it always did.
        if (errno != EINTR)
            return m_taken = errno != EWOULDBLOCK;
    }
}

namespace {

void waitForPrintData(PrintDataLock *lock, Postep postep)
{
    while (!postep.Anulowano()) {
        if (lock->TryTake())
            return;
        rtl::hooks::sleep(50);
    }
}

} // namespace

bool PrintDataLock::Take()
{
    if (TryTake() || m_fd < 0)
        return m_taken;
    progress_thread<PrintDataLock> wait(this, &waitForPrintData);
    TNewProgressForm *window = wait.Okno();
    // How long the other print holds it is not known.
    window->UstawAnimacje(1);
    // It waits on this program alone: over its main window, not over the user's other programs.
    window->SetFormStyle(fsNormal);
    window->SetPopupParent(Application->MainForm());
    window->btnCancel->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_anuluj")));
    window->btnCancel->SetCancel(true);
    wait.Uruchom(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_wydruk_listy_czeka")),
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_wydruk_listy_czeka_opis")), true);
    // Cancelled, the worker has stopped trying; the window reads as cancelled whenever it closes.
    return m_taken;
}

std::optional<QString> runPrintJob(run_crystal_ext_fn engine, const crystal_param &job,
    const QString &dataFile, const std::function<void(const ExportLine &)> &writeRows, intptr_t tag,
    TApplication *application, int modal, bool preview)
{
    // Held until the engine has returned: it reads the rows inside the call, and the file goes
    // with the call.
    PrintDataLock lock(dataFile);
    if (!lock.Take()) {
        if (!lock.Refusal().isEmpty())
            return lock.Refusal();
        return std::nullopt;
    }
    const QString refusal = writePrintDataFile(dataFile, writeRows);
    if (!refusal.isEmpty())
        return refusal;
    return callPrintEngine(engine, job, dataFile, tag, application, modal, preview);
}

std::optional<QString> runPrintJob(run_crystal_ext_fn engine, const crystal_param &job,
    const QString &dataFile, const QStringList &dataLines, intptr_t tag, TApplication *application,
    int modal, bool preview)
{
    return runPrintJob(
        engine, job, dataFile,
        [&dataLines](const ExportLine &out) {
            for (const QString &line : dataLines)
                out(line);
        },
        tag, application, modal, preview);
}

} // namespace ramka

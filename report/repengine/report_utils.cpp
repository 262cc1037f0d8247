#include "report/repengine/report_utils.h"

#include "funkcje/database.h"
#include "funkcje/edition.h"
#include "funkcje/file_version.h"
#include "funkcje/host_library.h"
#include "funkcje/hostless_services.h"
#include "funkcje/messages.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/private_folder.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/library.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

extern char **environ;

namespace {

constexpr int kStillActive = 259;

// Environment names are case-blind on the original's platform: "temp" finds TEMP. `found` gets
// the name the environment has it under.
QString environmentValue(const QString &name, QByteArray *found = nullptr)
{
    const QByteArray exact = qgetenv(name.toLocal8Bit().constData());
    if (!exact.isNull()) {
        if (found)
            *found = name.toLocal8Bit();
        return QString::fromLocal8Bit(exact);
    }
    for (char **entry = environ; entry && *entry; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq > 0 && text.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = text.left(eq).toLocal8Bit();
            return text.mid(eq + 1);
        }
    }
    return {};
}

[[noreturn]] void odmowa(const rtl::PrivateFolder &folder)
{
    throw repengine::ENotPrivateFolder(folder);
}

// The product's temporary folder, Discora, in `rodzic` (the variable's folder; without one a
// private folder of this user's in the system's temporary folder) when it is this user's own.
// Otherwise it goes in a fresh folder of this user's, which the variable then names, so that this
// process's later calls and the programs it starts (the report processes) find the same one.
QString prywatnyKatalogTymczasowy(const QByteArray &zmienna, QString rodzic)
{
    bool swiezy = false;
    if (rodzic.isEmpty()) {
        const rtl::PrivateFolder wlasny = rtl::OwnPrivateFolder(
            QDir::tempPath() + QStringLiteral("/kolmar-%1").arg(::getuid()));
        if (wlasny.path.isEmpty())
            odmowa(wlasny);
        rodzic = wlasny.path;
        swiezy = !wlasny.refused.isEmpty();
    }
    rtl::PrivateFolder katalog = rtl::OwnPrivateFolder(rodzic + QStringLiteral("/Discora"));
    if (katalog.path.isEmpty())
        odmowa(katalog);
    if (!katalog.refused.isEmpty()) {
        rodzic = katalog.path;
        katalog = rtl::OwnPrivateFolder(rodzic + QStringLiteral("/Discora"));
        if (katalog.path.isEmpty() || !katalog.refused.isEmpty())
            odmowa(katalog);
        swiezy = true;
    }
    if (swiezy)
        qputenv(zmienna.constData(), QFile::encodeName(rodzic));
    return katalog.path;
}

// Whether any process we can see has the file open (our own included).
bool openedAnywhere(const QString &canonical, int ownFd)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self")).canonicalFilePath();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const bool isSelf = proc.filePath(pid) == self;
        const QDir fds(proc.filePath(pid) + QStringLiteral("/fd"));
        for (const QString &fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (isSelf && fd.toInt() == ownFd)
                continue;
            if (QFile::symLinkTarget(fds.filePath(fd)) == canonical)
                return true;
        }
    }
    return false;
}

} // namespace

int PokazKomunikat(const QString &tekst, int typ)
{
    // Nobody sees the report process while it generates a job: its window takes the text, as
    // it takes every other message of the job.
    if (CzyProgramRaportowy())
        return PokazKomunikat(tekst, UINT(typ), HWND(nullptr));
    QString tytul = QStringLiteral("Kolmar");
    HWND wlasciciel = nullptr;
    if (Application) {
        tytul = Application->Title();
        wlasciciel = Application->Handle();
    }
    return MessageBoxW(wlasciciel, tekst, tytul, unsigned(typ));
}

void ZapiszZmienna(const Variant &wartosc, const QString &nazwa, const QString &modul)
{
    funkcje::HostLibrary cfgmod(QStringLiteral("Cfgmod.dll"));
    if (auto setZm = cfgmod.get(contract::cfgmod::SetZm))
        setZm(wartosc, nazwa, modul);
}

void PobierzKursyWalut(TDateTime od, TDateTime do_, bool flaga1, bool flaga2, bool bezModalnego)
{
    if (od.Val > Date().Val)
        return;
    // Kept loaded for the rest of the process, as the rate library expects.
    HMODULE biblioteka = LoadLibrary(funkcje::programFolder() + QStringLiteral("fxrates.dll"));
    if (!biblioteka)
        return;
    if (bezModalnego) {
        if (auto pobierz = funkcje::exportOf(biblioteka, contract::fxrates::PobierzWalutyOdDo))
            pobierz(od, do_, biblioteka, flaga1, flaga2);
    } else if (auto pobierz = funkcje::exportOf(biblioteka, contract::fxrates::PobierzWalutyOdDoModal)) {
        pobierz(od, do_, biblioteka);
    }
}

QString PobierzWersjePliku(const QString &sciezka)
{
    if (auto *program = funkcje::hostlessServices())
        return program->productVersion();
    TFileInfo info;
    if (CzytajInfoPliku(sciezka, &info) != 0)
        return {};
    return QString(info.ProductVersion).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString PobierzKatalogDanych(const QString &zmienna)
{
    // One fresh temporary folder per process, whichever thread looks first.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    QByteArray nazwa = zmienna.toUpper().toLocal8Bit();
    QString wartosc = environmentValue(zmienna, &nazwa);
    if (wartosc.size() > 254)
        wartosc.clear();
    // Stale files are deleted by mask in the temporary folder, and the jobs' results wait there:
    // it is always the product's own folder, and this user's alone.
    const bool tymczasowy = zmienna.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
        || zmienna.compare(QLatin1String("tmp"), Qt::CaseInsensitive) == 0;
    if (!wartosc.isEmpty())
        wartosc = ExcludeTrailingPathDelimiter(rtl::NativePath(wartosc));
    if (tymczasowy)
        return prywatnyKatalogTymczasowy(nazwa, wartosc);
    if (wartosc.isEmpty())
        return rtl::HostPath(QString());
    const QString katalog = wartosc + QStringLiteral("/Discora");
    if (DirectoryExists(katalog) || CreateDir(katalog))
        return katalog;
    return wartosc;
}

namespace repengine {

QString productTempFolder()
{
    return PobierzKatalogDanych(QStringLiteral("temp"));
}

} // namespace repengine

QString PobierzPatchKlienta()
{
    if (auto *program = funkcje::hostlessServices())
        return program->clientPatch();
    try {
        auto rejestr = std::make_unique<TRegistry>(KEY_QUERY_VALUE);
        rejestr->SetRootKey(HKEY_LOCAL_MACHINE);
        if (OtworzKluczRejestru(rejestr.get(), KluczRejestruAplikacji(), QStringLiteral("Patch"), 0)) {
            const int patch = rejestr->ReadInteger(QStringLiteral("Patch"));
            if (patch != 0)
                return QString::number(patch);
        }
    } catch (const vcl::Exception &) {
        // A patch level that cannot be read is no patch level.
    }
    return {};
}

namespace {

template <class Append>
void readColumn(const QString &sql, const QString &kolumna, TADOConnection *polaczenie,
                Append append)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie ? polaczenie : PobierzBaze());
    zapytanie->SetParamCheck(false);
    zapytanie->SQL()->SetText(sql);
    try {
        if (OtworzDataSet(zapytanie.get(), false) == 1) {
            TField *pole = zapytanie->FieldByName(kolumna);
            for (zapytanie->First(); !zapytanie->Eof(); zapytanie->Next())
                append(pole);
        }
    } catch (const vcl::Exception &) {
        // What was read so far stays; the rest of the column is dropped.
    }
    zapytanie->Close();
}

} // namespace

void PobierzListeLiczbSQL(const QString &sql, const QString &kolumna, std::vector<int> *lista,
                          TADOConnection *polaczenie)
{
    lista->clear();
    readColumn(sql, kolumna, polaczenie, [lista](TField *pole) {
        if (!pole->IsNull())
            lista->push_back(pole->AsInteger());
    });
}

void PobierzListeTekstowSQL(const QString &sql, const QString &kolumna, QStringList *lista,
                            TADOConnection *polaczenie)
{
    lista->clear();
    readColumn(sql, kolumna, polaczenie,
               [lista](TField *pole) { lista->append(pole->AsString()); });
}

int UruchomIPoczekaj(const QString &program, QString &argumenty, int sekundy,
                     bool zakonczPoLimicie)
{
    if (!argumenty.isEmpty())
        argumenty[0] = QLatin1Char(' ');
    argumenty = ExtractFileName(program) + argumenty;

    const QString sciezka = rtl::NativePath(program);
    const QStringList slowa = win::CommandLineToArgv(argumenty);
    std::vector<QByteArray> bajty;
    bajty.push_back(QFile::encodeName(sciezka));
    for (qsizetype i = 1; i < slowa.size(); ++i)
        bajty.push_back(slowa[i].toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bajty)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // No handles of ours go to the program, its standard ones included.
    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_addopen(&akcje, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&akcje, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&akcje, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int blad = posix_spawn(&pid, argv[0], &akcje, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&akcje);
    if (blad != 0)
        return 2;

    auto kodWyjscia = [pid]() {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r == 0 ? kStillActive : 2;
    };
    int kod = kodWyjscia();
    int czekano = 0;
    while (kod == kStillActive && sekundy != 0) {
        kod = kodWyjscia();
        rtl::hooks::sleep(500);
        czekano += 500;
        if (czekano > sekundy * 1000)
            break;
    }
    if (kod == kStillActive && zakonczPoLimicie) {
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    } else if (kod == kStillActive) {
        // The program keeps running on its own; someone still has to collect its end.
        std::thread([pid]() {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    }
    return kod;
}

bool CzyPlikZablokowany(const QString &sciezka, bool doZapisu)
{
    const QString plik = rtl::NativePath(sciezka);
    if (!QFileInfo(plik).isFile())
        return false;
    const int fd = ::open(QFile::encodeName(plik).constData(),
                          (doZapisu ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool zablokowany = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!zablokowany)
        zablokowany = openedAnywhere(QFileInfo(plik).canonicalFilePath(), fd);
    ::close(fd);
    return zablokowany;
}

void UsunPlikiWgMaski(const QString &katalog, const QString &maska)
{
    const QString wzor = rtl::NativePath(katalog + maska);
    const QDir folder(ExtractFileDir(wzor).isEmpty() ? QStringLiteral(".") : ExtractFileDir(wzor));
    // Matched here, not by the listing's name filter: the pattern it compiles costs every job's
    // clean-up more than the few names it looks at. A leading dot is an ordinary character, and
    // a backslash no escape.
    const QByteArray nazwaMaski = QFile::encodeName(ExtractFileName(wzor));
    const int flagi = FNM_CASEFOLD | FNM_NOESCAPE;
    const QStringList nazwy
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nazwa : nazwy)
        if (fnmatch(nazwaMaski.constData(), QFile::encodeName(nazwa).constData(), flagi) == 0)
            DeleteFile(katalog + nazwa);
}

void PrzekolorujBitmape(QImage &obraz, int wysokosc, int szerokosc, bool aktywna)
{
    for (int y = 0; y < wysokosc; ++y) {
        for (int x = 0; x < szerokosc; ++x) {
            const QRgb piksel = obraz.pixel(x, y);
            const int r = qRed(piksel);
            const int g = qGreen(piksel);
            const int b = qBlue(piksel);
            if (!(r < 215 && g > 50 && b > 110 && b > r && b > g))
                continue;
            int nr, ng, nb;
            if (aktywna) {
                const int szary = std::max((r + g + b) / 3 - 55, 0);
                nr = ng = nb = szary;
            } else {
                nr = std::min(b + 30, 255);
                ng = std::max(r - 30, 0);
                nb = std::max(g - 50, 0);
            }
            obraz.setPixel(x, y, qRgba(nr, ng, nb, qAlpha(piksel)));
        }
    }
}

QString PobierzUstawienieMainTekst(UstawieniaMain *mapa, const QString &nazwa)
{
    if (!mapa)
        return {};
    return VarToStr((*mapa)[nazwa]);
}

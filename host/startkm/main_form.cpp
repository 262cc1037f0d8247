/*
 * Builds the host's main MDI window and carries the calls and messages between it and the
 * libraries it loads. The constructor draws the named image lists, then makes the menu, the top
 * strip, the upgrade's progress panel and the status line, so the session has to be started before
 * it to give language and user. Choosing a module runs a rights check, a load kept in a handle map
 * and the module's entry point. From then on the libraries speak through window messages, which
 * WndProc turns into the list of open windows, the links from a list to the windows opened from
 * it, and calls to the report queue's frame. Two ways out, an ordinary close and a new login,
 * share the OnClose handler, while an upgrade runs synchronously inside RunUpgrade.
 */
#include "host/startkm/main_form.h"

#include "host/startkm/kierowca_form.h"
#include "host/startkm/program_icon.h"

#include "contract/exports.h"
#include "contract/launcher.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/language_names.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/mdi_layout.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

namespace host {

namespace {

// A relative path given to LoadLibrary as it stands and also put into the message when loading
// fails; this library is loaded for one run and freed again, so it is not among the handles in
// m_modules.
const QString UpgradeLibrary
    = QStringLiteral("aktualizacje\\aktualizacja_4_5_001_4_5_001_r08.dll");

// The host's own words in the user's language (Polish before anyone logged in).
QString Words(const char *polish, const char *english)
{
    // The language is looked up at the moment of the call. Captions set once in the constructor
    // therefore keep the language the session had then.
    return PolishOrEnglish(Session::Instance().LanguageKey(), polish, english);
}

// A stored text of the host's boxes in the user's language; the Polish text where the database
// has none.
QString StoredText(const char *key, const char *polish)
{
    // The key is plain ASCII, but the built-in text is read as UTF-8 because it holds Polish
    // letters. Some texts contain %1, which the caller fills, so a stored text should keep that
    // place marker too.
    const QString text = Session::Instance().Text(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(polish) : text;
}

QString UpgradeCaption()
{
    return Words("Aktualizacja bazy danych", "Database update");
}

// The bar the running upgrade moves: the library reports through a plain function.
TProgressBar *upgradeBar = nullptr;

// Passed to the upgrade library as its callback, which has no room for an object, hence the
// pointer outside the class. The event loop does not run between reports, so Update repaints the
// bar at once instead of leaving it for a later paint event.
void ShowUpgradeProgress(int percent)
{
    if (upgradeBar) {
        upgradeBar->SetPosition(percent);
        upgradeBar->Update();
    }
}

// The image lists the system's windows take from the main form by name, with how many
// images each holds (the highest index any window uses, plus one).
struct ImageListDesign
{
    // Becomes the component's name, and its prefix and ending steer the drawing: "Szare" gives
    // grey pictures, "Aktyw" the highlighted colour.
    const char *name;
    int count;
};
// The counts bound the index given to Symbol and ThemeNames. Their tables for the "ilToBaGlowny"
// lists have 13 entries and are read without a check, so raising 13 here means extending both
// tables first.
constexpr ImageListDesign ImageLists[] = {
    { "SmallButtonsImageList", 16 },
    { "ilBlueSpeedButtons", 4 },
    { "ilObrazkiDoLejkow", 3 },
    { "ilToBaGlownyStd", 13 },
    { "ilToBaGlownySzare", 13 },
    { "ilToBaGlownyAktyw", 13 },
    { "ilToBaDodatkStd", 69 },
    { "ilToBaDodatkSzare", 69 },
    { "ilToBaDodatkAktyw", 69 },
    { "ilToBaFiltrStd", 8 },
    { "ilToBaFiltrSzare", 8 },
    { "ilToBaFiltrAktyw", 8 },
    { "ilToBaSzEdycjiNewStd", 16 },
    { "ilToBaSzEdycjiNewSzare", 16 },
    { "ilToBaSzEdycjiNewAktyw", 16 },
    { "ilToBaRaportyStd", 27 },
    { "ilToBaRaportySzare", 27 },
};

// The symbol drawn for an image, by list and index; the rest get a plain mark.
QString Symbol(const QString &list, int index)
{
    // The prefix covers the Std, Szare and Aktyw variants alike, which share symbols and differ in
    // colour. Indexes 0 to 12 are valid.
    if (list.startsWith(QLatin1String("ilToBaGlowny"))) {
        static const char16_t *main[]
            = { u"+", u"\u270E", u"\u00D7", u"\u29C9", u"\u21BB", u"\u2298", u"\u2193", u"\u2399",
                  u"\u2630", u"\u21BA", u"\u2194", u"\u21E9", u"\u21E7" };
        return QString::fromUtf16(main[index]);
    }
    // Index 0 gives an empty text, which leaves the bare box that Glyph draws for this list; 1 and
    // 2 put a mark into it.
    if (list == QLatin1String("ilObrazkiDoLejkow"))
        return index == 1 ? QStringLiteral("\u2713")
            : index == 2  ? QStringLiteral("\u2012")
                          : QString();
    // An index not named here leaves the switch and ends at the plain bullet at the foot of the
    // function.
    if (list == QLatin1String("SmallButtonsImageList")) {
        switch (index) {
        case 6:
            return QStringLiteral("+");
        case 7:
            return QStringLiteral("\u2212");
        case 9:
            return QStringLiteral("\u25BC");
        case 10:
            return QStringLiteral("\u25B2");
        default:
            break;
        }
    }
    if (list.startsWith(QLatin1String("ilToBaDodatk"))) {
        switch (index) {
        case 0:
            return QStringLiteral("+");
        case 1:
            return QStringLiteral("\u270E");
        case 2:
            return QStringLiteral("\u00D7");
        case 66:
            return QStringLiteral("\u2399");
        case 67:
            return QStringLiteral("\u29C9");
        case 68:
            return QStringLiteral("\u2709");
        default:
            break;
        }
    }
    if (list.startsWith(QLatin1String("ilToBaRaporty"))) {
        static const char *formats[] = { "PDF", "XLS", "CSV", "HTM", "XML", "RTF" };
        // The formats start at image 4: index 4 gives "PDF", index 9 gives "RTF". These are the
        // symbols longer than one character, for which Glyph picks a smaller font.
        if (index >= 4 && index <= 9)
            return QString::fromLatin1(formats[index - 4]);
        if (index == 1)
            return QStringLiteral("\u25CE");
        if (index == 3)
            return QStringLiteral("\u2709");
        if (index == 26)
            return QStringLiteral("\u03A3");
    }
    return QStringLiteral("\u2022");
}

// Icons of the report queue's rows are larger than tool-bar glyphs.
int GlyphSize(const QString &list)
{
    // BuildImageLists sizes the list with this and Glyph sizes the picture with it, so the two
    // agree as long as both ask here.
    return list.startsWith(QLatin1String("ilToBaRaporty")) ? 32 : 16;
}

// The icon theme's pictures of an image, by list and index (freedesktop names, the first the
// theme has wins); empty where the image is drawn here.
QStringList ThemeNames(const QString &list, int index)
{
    // One row per image, in the same order as the symbols in Symbol, with a null where there is no
    // second choice. Index 7 gives "document-print-preview" and then "document-print".
    if (list.startsWith(QLatin1String("ilToBaGlowny"))) {
        static const char *const main[][2] = { { "document-new", nullptr },
            { "accessories-text-editor", "document-properties" }, { "edit-delete", nullptr },
            { "edit-copy", nullptr }, { "view-refresh", nullptr }, { "edit-clear", nullptr },
            { "document-save-as", nullptr }, { "document-print-preview", "document-print" },
            { "x-office-spreadsheet", "view-list-details" }, { "edit-undo", nullptr },
            { "format-justify-fill", "zoom-fit-best" }, { "document-open", nullptr },
            { "document-save", nullptr } };
        QStringList names;
        for (const char *name : main[index])
            if (name)
                names << QString::fromLatin1(name);
        return names;
    }
    // An empty answer is not a failure: it sends Glyph to the drawn symbol, here a bullet for
    // indexes 3 to 65.
    if (list.startsWith(QLatin1String("ilToBaDodatk"))) {
        switch (index) {
        case 0: return { QStringLiteral("list-add") };
        case 1: return { QStringLiteral("accessories-text-editor") };
        case 2: return { QStringLiteral("edit-delete") };
        case 66: return { QStringLiteral("scanner"), QStringLiteral("camera-photo") };
        case 67: return { QStringLiteral("edit-copy") };
        case 68: return { QStringLiteral("mail-message-new"), QStringLiteral("mail-forward") };
        default: return {};
        }
    }
    // Index 1 is left out on purpose of the drawing code: Glyph paints a tick for it.
    if (list.startsWith(QLatin1String("ilToBaFiltr"))) {
        switch (index) {
        case 0: return { QStringLiteral("document-save") };
        case 2: return { QStringLiteral("edit-find"), QStringLiteral("system-search") };
        case 3: return { QStringLiteral("edit-select-all") };
        case 4: return { QStringLiteral("edit-find-replace") };
        default: return {};
        }
    }
    // Images 3 and 4 share one picture; Glyph tells them apart by adding a red dot to 4.
    if (list.startsWith(QLatin1String("ilToBaSzEdycjiNew"))) {
        switch (index) {
        case 1: return { QStringLiteral("go-up") };
        case 2: return { QStringLiteral("go-down") };
        case 3:
        case 4: return { QStringLiteral("mail-attachment") };
        case 10: return { QStringLiteral("view-refresh") };
        default: return {};
        }
    }
    if (list == QLatin1String("SmallButtonsImageList")) {
        switch (index) {
        case 6: return { QStringLiteral("zoom-in"), QStringLiteral("list-add") };
        case 7: return { QStringLiteral("zoom-out"), QStringLiteral("list-remove") };
        case 9: return { QStringLiteral("go-down") };
        case 10: return { QStringLiteral("go-up") };
        default: return {};
        }
    }
    if (list == QLatin1String("ilBlueSpeedButtons") && index == 0)
        return { QStringLiteral("document-print") };
    if (list.startsWith(QLatin1String("ilToBaRaporty"))) {
        // The queue's rows: a preview, a mail, a file of each format, a template set's summary.
        switch (index) {
        case 1:
            return { QStringLiteral("document-print-preview") };
        case 3:
            return { QStringLiteral("mail-message-new"), QStringLiteral("mail-forward") };
        case 4:
            return { QStringLiteral("application-pdf"), QStringLiteral("x-office-document") };
        case 5:
            return { QStringLiteral("x-office-spreadsheet") };
        case 6:
            return { QStringLiteral("text-csv"), QStringLiteral("x-office-spreadsheet") };
        case 7:
            return { QStringLiteral("text-html") };
        case 8:
            return { QStringLiteral("text-xml"), QStringLiteral("text-x-generic") };
        case 9:
            return { QStringLiteral("application-rtf"), QStringLiteral("x-office-document") };
        case 26:
            return { QStringLiteral("document-properties") };
        default:
            return {};
        }
    }
    // The "ilObrazkiDoLejkow" list ends here for each of its images, so its boxes are drawn in the
    // program and do not change with the theme.
    return {};
}

// The format of a queued file, named on a tag at the foot of its picture: several formats share
// the theme's pictures.
void DrawFormatTag(QImage &image, int index, bool grey)
{
    // Both tables are indexed by index - 4, so the caller must pass 4 to 9, as Glyph does. The
    // tag's width follows the text, which leaves room for the four letters of "HTML".
    static const char *formats[] = { "PDF", "XLS", "CSV", "HTML", "XML", "RTF" };
    static const QColor colours[] = { QColor(190, 40, 40), QColor(30, 120, 60), QColor(30, 120, 60),
        QColor(200, 110, 20), QColor(90, 90, 160), QColor(26, 92, 144) };
    const int size = image.width();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    // For a 32-pixel picture this is a 9-pixel font.
    font.setPixelSize(size * 9 / 32);
    font.setBold(true);
    p.setFont(font);
    const QString text = QString::fromLatin1(formats[index - 4]);
    // Two pixels of margin on either side of the text, but no wider than the picture, so that the
    // left edge of the tag cannot become negative.
    const int width = std::min(size, QFontMetrics(font).horizontalAdvance(text) + 4);
    // Pushed against the right edge. At size 32 the tag starts at y = 19.84 and is 11.52 high,
    // ending at 31.36, just inside the picture.
    const QRectF tag(size - width, size * 0.62, width, size * 0.36);
    p.setPen(Qt::NoPen);
    p.setBrush(grey ? QColor(160, 160, 160) : colours[index - 4]);
    p.drawRoundedRect(tag, 2, 2);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, text);
}

// A green tick: the apply buttons, which no icon theme names alike.
void DrawTick(QPainter &p, int size, bool grey)
{
    // The stroke and its points are fractions of the size. At 16 pixels the line is about 2.3 wide
    // and goes from (3.2, 8.8) down to (6.7, 12.5) and up to (13.1, 4). Smoothing is left to the
    // caller's painter.
    QPen pen(grey ? QColor(160, 160, 160) : QColor(40, 150, 40));
    pen.setWidthF(size / 7.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({ QPointF(size * 0.2, size * 0.55), QPointF(size * 0.42, size * 0.78),
        QPointF(size * 0.82, size * 0.25) }));
}

// Tries three sources in turn: the theme's picture, the tick for the filter list's apply image,
// and a text symbol. The first that applies is returned, so decorations for themed pictures must
// be added before the early return.
QImage Glyph(const QString &list, int index, bool grey)
{
    // Affects the drawn symbols alone; a themed picture looks the same in the Std and Aktyw lists.
    const bool hot = list.endsWith(QLatin1String("Aktyw"));
    const int size = GlyphSize(list);
    const QStringList names = ThemeNames(list, index);
    // A null image comes either from having no names or from a theme without a picture for them;
    // both go on to the drawing below.
    QImage themed = names.isEmpty() ? QImage() : vcl::ThemeImage(names, size, grey);
    if (!themed.isNull()) {
        // The tag belongs to themed pictures only, because the drawn fallback already spells the
        // format out.
        if (list.startsWith(QLatin1String("ilToBaRaporty")) && index >= 4 && index <= 9)
            DrawFormatTag(themed, index, grey);
        // Files are there: the attachment with a mark.
        if (list.startsWith(QLatin1String("ilToBaSzEdycjiNew")) && index == 4) {
            QPainter p(&themed);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(grey ? QColor(160, 160, 160) : QColor(206, 35, 65));
            p.drawEllipse(QRectF(size * 0.55, size * 0.55, size * 0.42, size * 0.42));
        }
        return themed;
    }
    // Reached for image 1 whatever the theme, since ThemeNames has no name for it.
    if (list.startsWith(QLatin1String("ilToBaFiltr")) && index == 1) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawTick(p, size, grey);
        return image;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing. The box runs from 2.5 to 13.5 in a 16-pixel image.
    if (list == QLatin1String("ilObrazkiDoLejkow")) {
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    }
    const QString symbol = Symbol(list, index);
    QFont font(QStringLiteral("DejaVu Sans"));
    // One character fills most of the image, 13 pixels of 16 or 26 of 32. A format's three letters
    // get a third of the size, 10 pixels of 32, to fit side by side.
    font.setPixelSize(symbol.size() > 1 ? size / 3 : size * 13 / 16);
    font.setBold(true);
    p.setFont(font);
    // Grey is tested first, so a disabled picture stays grey even in a highlighted list.
    p.setPen(grey ? QColor(160, 160, 160) : hot ? QColor(206, 35, 65) : QColor(26, 92, 144));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, symbol);
    return image;
}

// Lists whose images speed buttons take with two glyphs: each image is the picture and, beside
// it, its grey form for a disabled button.
bool HoldsTwoGlyphs(const QString &list)
{
    // Decides both the doubled width of the list in BuildImageLists and the paired drawing in
    // Glyph. A list added here needs no other change, but handling it in one place only would make
    // images and list size disagree.
    return list == QLatin1String("SmallButtonsImageList")
        || list == QLatin1String("ilBlueSpeedButtons");
}

// The form BuildImageLists uses: it derives the grey flag from the list's name and pairs the
// pictures where needed.
QImage Glyph(const QString &list, int index)
{
    const bool grey = list.endsWith(QLatin1String("Szare"));
    if (!HoldsTwoGlyphs(list))
        return Glyph(list, index, grey);
    const int size = GlyphSize(list);
    // With 16-pixel glyphs the pair is 32 by 16: the coloured picture at x = 0 and the grey one at
    // x = 16.
    QImage pair(2 * size, size, QImage::Format_ARGB32_Premultiplied);
    pair.fill(Qt::transparent);
    QPainter p(&pair);
    p.drawImage(0, 0, Glyph(list, index, false));
    p.drawImage(size, 0, Glyph(list, index, true));
    return pair;
}

// Gives the status line's text, or an empty one when the view has no row for the user. The left
// join keeps the user's row when no company matches the active one, so the name still appears,
// with the company part blank.
QString DisplayName()
{
    TADOQuery query;
    query.SetConnection(Session::Instance().Connection());
    query.SQL()->SetText(QStringLiteral("select u.nazwisko_imie_login, f.skrot from VListaU u"
                                        " left join firma f on f.id_f = :f where u.uid = :u"));
    query.Parameters()
        ->ParamByName(QStringLiteral("f"))
        ->SetValue(
            Session::Instance().Variable(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")));
    query.Parameters()->ParamByName(QStringLiteral("u"))->SetValue(Session::Instance().UserId());
    query.Open();
    if (query.IsEmpty())
        return QString();
    // Both values are filled in by one call. Chained calls would search the inserted name again,
    // and a "%2" inside it would be replaced by the company.
    return Words("Użytkownik: %1    Firma: %2", "User: %1    Company: %2")
        .arg(query.FieldByName(QStringLiteral("nazwisko_imie_login"))->AsString(),
            query.FieldByName(QStringLiteral("skrot"))->AsString());
}

// The form a message names by its window handle; null for a handle no form has (any more).
TForm *FormOfHandle(uintptr_t handle)
{
    // Handles arrive in messages and may be zero or belong to a window that is no form. The cast
    // at the end turns another kind of control into null, so callers test the result before using
    // it as a form.
    if (!handle)
        return nullptr;
    auto *control = static_cast<TWinControl *>(win::WindowObject(reinterpret_cast<HWND>(handle)));
    return qobject_cast<TForm *>(control);
}

// The user's flag for one library, or -1 when the view has no row. Zero is thus a right like the
// others: OpenModule refuses negative values only. The query runs at each opening, so changed
// rights count from the next one.
int RightsFlag(const QString &library)
{
    TADOQuery query;
    query.SetConnection(Session::Instance().Connection());
    query.SQL()->SetText(
        QStringLiteral("select fl from VUprawnienia where id_u = :u and nazwa_dll = :d"));
    query.Parameters()->ParamByName(QStringLiteral("u"))->SetValue(Session::Instance().UserId());
    query.Parameters()->ParamByName(QStringLiteral("d"))->SetValue(library);
    query.Open();
    return query.IsEmpty() ? -1 : query.FieldByName(QStringLiteral("fl"))->AsInteger();
}

} // namespace

// Feeds both the menu and the strip of buttons, so an entry added here appears in both. The
// library name is also the key for the rights query, the file check and the map of loaded handles.
// The list is built anew per call because the captions depend on the language.
std::vector<ModuleEntry> Modules()
{
    return { { QStringLiteral("minrates.dll"),
                 Words("Minimalne stawki wynagrodzenia", "Minimum wage rates") },
        { QStringLiteral("impdefs.dll"), Words("Definicje importu", "Import definitions") } };
}

// The order matters in places: the upgrade panel takes its position from the strip's height, so
// the strip is built first, and the status bar must exist before UpdateStatusLine writes to it.
THostMainForm::THostMainForm(TComponent *owner)
    : TForm(owner)
{
    SetName(QStringLiteral("HostMainForm"));
    SetFormStyle(fsMDIForm);
    SetCaption(QStringLiteral("Kolmar"));
    QApplication::setWindowIcon(host::ProgramIcon());
    SetBounds(0, 0, 1024, 700);
    BuildImageLists();
    BuildMenu();
    BuildReportQueueStrip();
    BuildUpgradeProgress();

    m_status = new TStatusBar(this);
    m_status->SetName(QStringLiteral("StatusBar"));
    m_status->SetParent(this);
    m_status->SetSimplePanel(true);
    UpdateStatusLine();

    // The session keeps a function that holds this form's pointer, so the destructor has to take
    // it back.
    Session::Instance().SetChildFormsFinder(
        [this](TForm *list, std::vector<TForm *> *windows) { FindChildForms(list, windows); });
    // Closing the main window ends the program ("Zakończ" or the window's close button).
    OnClose = [this](TObject *, TCloseAction &) {
        // Runs on an ordinary exit as well as on a new login; StartRelogin does nothing unless
        // LogInAgain has prepared a command.
        CloseReportQueue();
        StartRelogin();
    };
    // The program also ends without its main window closing (the connection-lost window's
    // buttons): the queue still keeps its removals then, or says it could not.
    m_endStep = Application->AddEndStep([this] {
        // An end step can come from another thread, and a frame may be destroyed only on the
        // thread that runs the interface. On a different thread the queue is left alone.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            CloseReportQueue();
    });
}

THostMainForm::~THostMainForm()
{
    // Both registrations hold a pointer to this form. Left in place, the session or the
    // application would call into a destroyed object.
    Session::Instance().SetChildFormsFinder({});
    Application->RemoveEndStep(m_endStep);
}

void THostMainForm::BuildImageLists()
{
    // The lists are owned by the form and carry the designed names, which is how other windows
    // find them.
    for (const ImageListDesign &design : ImageLists) {
        auto *list = new TImageList(this);
        const QString name = QString::fromLatin1(design.name);
        list->SetName(name);
        // The size has to be set to match what Glyph returns: 32 by 16 for the paired lists, 32 by
        // 32 for the report lists, 16 by 16 for the rest.
        list->SetSize(GlyphSize(name) * (HoldsTwoGlyphs(name) ? 2 : 1), GlyphSize(name));
        // Images are appended in order, so the position in the list is the index the tables above
        // are written for.
        for (int i = 0; i < design.count; ++i)
            list->AddImage(Glyph(name, i));
    }
}

// The strip at the top that carries the report queue's indicator: `panRepqueue` with the image
// `imgRepqueue` that opens and closes the queue's panel, and `panKolejka` with the tool bar
// `lblKolejka` whose first button shows the queue's counter. The queue shows them while it has
// rows.
void THostMainForm::BuildReportQueueStrip()
{
    // The module buttons fill what the two right-aligned panels leave free. The height set here is
    // read later by BuildUpgradeProgress.
    m_topStrip = new TPanel(this);
    m_topStrip->SetName(QStringLiteral("panGora"));
    m_topStrip->SetParent(this);
    m_topStrip->SetAlign(alTop);
    m_topStrip->SetHeight(30);
    m_topStrip->SetCaption(QString());
    m_topStrip->SetBevelOuter(bvNone);

    // One button per module, as in the menu.
    auto *modules = new TToolBar(this);
    modules->SetName(QStringLiteral("tbModuly"));
    modules->SetParent(m_topStrip);
    modules->SetAlign(alClient);
    modules->SetShowCaptions(true);
    for (const ModuleEntry &module : Modules()) {
        auto *button = new TToolButton(this);
        button->SetParent(modules);
        button->SetCaption(module.caption);
        // The file is looked for once, while the window is built; a library copied in later stays
        // disabled until the program starts again.
        button->SetEnabled(QFileInfo::exists(win::HostLibraryPath(module.library)));
        // The name is copied into the handler because the entry belongs to a temporary list that
        // is gone after the loop.
        button->OnClick = [this, library = module.library](TObject *) { OpenModule(library); };
    }

    auto *queuePanel = new TPanel(this);
    queuePanel->SetName(QStringLiteral("panRepqueue"));
    queuePanel->SetParent(m_topStrip);
    queuePanel->SetAlign(alRight);
    queuePanel->SetWidth(34);
    queuePanel->SetCaption(QString());
    queuePanel->SetBevelOuter(bvNone);
    // Built hidden, like the counter's panel below: without queued rows the strip shows the module
    // buttons alone.
    queuePanel->SetVisible(false);
    auto *image = new TImage(this);
    image->SetName(QStringLiteral("imgRepqueue"));
    image->SetParent(queuePanel);
    image->SetAlign(alClient);
    image->SetCenter(true);
    image->SetHint(Words("Kolejka raportów", "Report queue"));
    image->SetShowHint(true);
    // A printer: the reports waiting for it and done.
    TPngImage glyph;
    // When the theme has no printer, the 32-pixel preview image of the report list is scaled to
    // 24, so the button is not left blank.
    QImage picture = vcl::ThemeImage({ QStringLiteral("document-print") }, 24, false);
    if (picture.isNull())
        picture = Glyph(QStringLiteral("ilToBaRaportyStd"), 1)
                      .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    glyph.SetImage(picture);
    image->Picture()->SetGraphic(&glyph);
    image->OnClick = [this](TObject *sender) { ToggleReportQueue(sender); };

    auto *counterPanel = new TPanel(this);
    counterPanel->SetName(QStringLiteral("panKolejka"));
    counterPanel->SetParent(m_topStrip);
    counterPanel->SetAlign(alRight);
    counterPanel->SetWidth(120);
    counterPanel->SetCaption(QString());
    counterPanel->SetBevelOuter(bvNone);
    counterPanel->SetVisible(false);
    auto *counter = new TToolBar(this);
    counter->SetName(QStringLiteral("lblKolejka"));
    counter->SetParent(counterPanel);
    counter->SetAlign(alClient);
    counter->SetShowCaptions(true);
    auto *button = new TToolButton(this);
    button->SetName(QStringLiteral("tbKolejka"));
    button->SetParent(counter);
    button->SetCaption(QStringLiteral("0"));
    button->SetHint(Words("Kolejka raportów: gotowe z wszystkich; pokaż lub ukryj",
        "Report queue: done of all; show or hide"));
    button->SetShowHint(true);
    // Does the same as a click on the printer image, which is passed along as the sender;
    // ToggleReportQueue itself ignores the argument.
    button->OnClick = [this, image](TObject *) { ToggleReportQueue(image); };
}

void THostMainForm::BuildMenu()
{
    m_menu = new TMainMenu(this);
    m_menu->SetName(QStringLiteral("MainMenu"));
    // Items are owned by the form and appended under the given parent. An empty handler serves for
    // submenu headings and for the "-" separators.
    auto addItem = [this](TMenuItem *parent, const QString &caption, TNotifyEvent onClick) {
        auto *item = new TMenuItem(this);
        item->SetCaption(caption);
        item->OnClick = std::move(onClick);
        parent->Add(item);
        return item;
    };

    TMenuItem *modules = addItem(m_menu->Items(), Words("&Moduły", "&Modules"), {});
    modules->SetName(QStringLiteral("mModuly"));
    for (const ModuleEntry &module : Modules()) {
        TMenuItem *item = addItem(modules, module.caption,
            [this, library = module.library](TObject *) { OpenModule(library); });
        item->SetEnabled(QFileInfo::exists(win::HostLibraryPath(module.library)));
    }
    // Stays enabled without a file check, unlike the modules above: the window belongs to the host
    // and can open without the definitions module.
    addItem(modules, Words("Kierowcy", "Drivers"), [this](TObject *) { OpenDrivers(); })
        ->SetName(QStringLiteral("mKierowcy"));

    TMenuItem *tools = addItem(m_menu->Items(), Words("&Narzędzia", "&Tools"), {});
    tools->SetName(QStringLiteral("mNarzedzia"));
    addItem(tools, Words("Zaloguj ponownie", "Log in again"), [this](TObject *) {
        LogInAgain();
    })->SetName(QStringLiteral("mZalogujPonownie"));
    addItem(tools, UpgradeCaption(), [this](TObject *) { RunUpgrade(); })
        ->SetName(QStringLiteral("mAktualizacja"));
    addItem(tools, QStringLiteral("-"), {});
    // Goes through Close and not straight to the end of the program, so that OnClose puts the
    // queue away first.
    addItem(tools, Words("Zakończ", "Exit"), [this](TObject *) { Close(); });

    m_windowMenu = addItem(m_menu->Items(), Words("&Okna", "&Windows"), {});
    m_windowMenu->SetName(QStringLiteral("mOkna"));
    // Needs m_windowMenu, set just above. At this point it adds the two arranging commands, as no
    // windows are listed yet.
    UpdateWindowMenu();
    SetMenu(m_menu);
}

namespace {

// Has the shape the launcher's functions expect for reporting, so their failures appear in the
// host's own box.
void TellError(const QString &text)
{
    Application->MessageBox(text, Application->Title(), MB_ICONERROR);
}

} // namespace

// Restarts the login by preparing a launcher command, closing the window and letting OnClose start
// the command. True means that the program is ending and the launcher did start; false covers a
// missing launcher, a window that refused to close and a start that failed.
bool THostMainForm::LogInAgain()
{
    // Told before any window closes: a launcher that cannot come leaves the program as it is.
    // The user who asks logs in again, in the language of that user.
    m_relogin = contract::launcher::ReloginCommand(
        Session::Instance().Login(), Session::Instance().LanguageKey(), TellError);
    if (m_relogin.isEmpty())
        return false;
    // Cleared before the attempt, so a result left by an earlier one cannot be mistaken for
    // success.
    m_reloginStarted = false;
    // The windows close as on "Zakończ": each asks about its unsaved changes, and a window
    // that stays keeps the program running and starts nothing. The launcher starts as the main
    // window closes (StartRelogin), while a box can still tell the user it did not.
    Close();
    // If a window stayed open the program goes on, and a command left here would start the
    // launcher at the next ordinary exit.
    m_relogin.clear();
    return Application->Terminated() && m_reloginStarted;
}

// Called from OnClose. The result is kept in a member because Close gives LogInAgain no way to
// return it.
void THostMainForm::StartRelogin()
{
    if (m_relogin.isEmpty())
        return;
    m_reloginStarted
        = contract::launcher::StartRelogin(m_relogin, Session::Instance().LanguageKey(), TellError);
}

// Rebuilds the whole menu from the current windows, which is simpler than tracking single items.
// It has to be called after each change to m_windows or to a caption, because the items hold
// copies of the captions.
void THostMainForm::UpdateWindowMenu()
{
    m_windowMenu->Clear();
    auto add = [this](const QString &caption, TNotifyEvent onClick) {
        auto *item = new TMenuItem(this);
        item->SetCaption(caption);
        item->OnClick = std::move(onClick);
        m_windowMenu->Add(item);
    };
    add(Words("Kaskadowo", "Cascade"), [this](TObject *) { CascadeMdiChildren(this); });
    add(Words("Sąsiadująco", "Tile"), [this](TObject *) { TileMdiChildren(this); });
    const std::vector<TForm *> windows = Windows();
    if (!windows.empty())
        add(QStringLiteral("-"), {});
    for (TForm *window : windows) {
        // The item can outlive its window until the next rebuild. The guarded pointer turns null
        // when the window is destroyed, and the click then does nothing.
        QPointer<TForm> guarded(window);
        add(window->Caption(), [guarded](TObject *) {
            if (guarded)
                guarded->BringToFront();
        });
    }
}

void THostMainForm::UpdateStatusLine()
{
    // Without a started session there is no user to ask the database about, so the line is left
    // empty.
    m_status->SetSimpleText(Session::Instance().Started() ? DisplayName() : QString());
}

void THostMainForm::FreeChildWindows()
{
    // The children are copied first, because freeing one changes the count and the indexes of the
    // rest. Guarded pointers are needed since destroying one window may take others with it; those
    // are then skipped.
    std::vector<QPointer<TForm>> children;
    for (int i = 0; i < MDIChildCount(); ++i)
        children.emplace_back(MDIChildren(i));
    // Goes backwards through the copy, from the last child in the list to the first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it)
            vcl::Free(*it);
}

// Leaves out pointers whose window is already gone, so callers get usable forms in the order they
// were registered. The null entries themselves are removed when WM_OKNO_USUNIETE arrives.
std::vector<TForm *> THostMainForm::Windows() const
{
    std::vector<TForm *> result;
    for (const auto &window : m_windows)
        if (window)
            result.push_back(window);
    return result;
}

// Appends the windows opened directly from this list and does not clear the vector. If B and C
// were opened from A, and D from B, asking for A adds B and C but not D.
void THostMainForm::FindChildForms(TForm *list, std::vector<TForm *> *windows) const
{
    for (TForm *window : Windows()) {
        const auto it = m_openedFrom.find(window);
        if (it != m_openedFrom.end() && it->second == list)
            windows->push_back(window);
    }
}

// True also when there is nothing to start: the queue's library is absent or already held. False
// means the user has been told that the queue could not start; exceptions of other types pass on
// to the caller.
bool THostMainForm::StartReportLibraries()
{
    // The engine is optional and is loaded before the queue; its absence does not stop the queue
    // from being tried.
    if (QFileInfo::exists(win::HostLibraryPath(QStringLiteral("repengine.dll"))))
        LoadHostLibrary(QStringLiteral("repengine.dll"));
    if (m_repqueue || !QFileInfo::exists(win::HostLibraryPath(QStringLiteral("repqueue.dll"))))
        return true;
    m_repqueue = LoadHostLibrary(QStringLiteral("repqueue.dll"));
    const auto execute = contract::Resolve(m_repqueue, contract::repqueue::Execute);
    try {
        // Thrown so that a library without the entry point and an entry point that fails end in
        // the same message box below.
        if (!execute)
            throw vcl::Exception(StoredText("Resstrings_IDS_nie_mozna_zaladowac_kolejki",
                "Nie można załadować kolejki raportów."));
        execute();
        return true;
    } catch (const vcl::Exception &e) {
        Application->MessageBox(e.Message, Application->Title(), MB_ICONERROR);
        return false;
    }
}

// Reads the frame from the library's exported variable at each call and keeps no copy, because the
// library decides when the frame exists. Null when the variable is missing or holds no frame,
// which callers must expect.
TFrame *THostMainForm::ReportQueue() const
{
    const auto variable = contract::Resolve(m_repqueue, contract::repqueue::ramka_repqueue);
    return variable ? *variable : nullptr;
}

// Destroys the frame instead of hiding it, as its removals are stored on the way out. Without a
// queue it does nothing.
void THostMainForm::CloseReportQueue()
{
    if (TFrame *queue = ReportQueue())
        vcl::Free(queue);
}

void THostMainForm::ToggleReportQueue(TObject *)
{
    TFrame *queue = ReportQueue();
    if (!queue)
        return;
    // The frame's own visibility is the state, so the printer image and the counter button cannot
    // get out of step.
    if (queue->Visible()) {
        queue->Hide();
        return;
    }
    // Docked at the right edge between the strip and the status line: the child windows'
    // area makes room for it, so it covers none of their title bars or controls. The queue
    // sizes its own height.
    queue->SetAlign(alRight);
    queue->Show();
}

// The upgrade's progress stands under the menu strip while it runs.
void THostMainForm::BuildUpgradeProgress()
{
    m_upgradePanel = new TPanel(this);
    m_upgradePanel->SetName(QStringLiteral("panAktualizacja"));
    m_upgradePanel->SetParent(this);
    m_upgradePanel->SetAlign(alTop);
    // The strip is aligned to the top as well, and the panel's top edge decides the order:
    // starting at the strip's height puts it below.
    m_upgradePanel->SetTop(m_topStrip->Height());
    m_upgradePanel->SetHeight(24);
    m_upgradePanel->SetCaption(QString());
    m_upgradePanel->SetBevelOuter(bvNone);
    m_upgradePanel->SetVisible(false);
    auto *label = new TLabel(this);
    label->SetParent(m_upgradePanel);
    label->SetAlign(alLeft);
    label->SetLayout(tlCenter);
    label->SetCaption(UpgradeCaption() + QStringLiteral(": "));
    m_upgradeProgress = new TProgressBar(this);
    m_upgradeProgress->SetName(QStringLiteral("pbAktualizacja"));
    m_upgradeProgress->SetParent(m_upgradePanel);
    m_upgradeProgress->SetAlign(alClient);
    // The range matches the percentages that ShowUpgradeProgress receives.
    m_upgradeProgress->SetMin(0);
    m_upgradeProgress->SetMax(100);
}

// Loads the upgrade library, runs it and shows the outcome. Returns 0 after a successful run or
// when the database is already current, -1 when nothing was run, 1 after an exception, and
// otherwise the library's own result. Whatever path is taken, a loaded library is freed before
// returning.
int THostMainForm::RunUpgrade()
{
    // The bar's pointer doubles as the sign that a run is going on. It is set just before the call
    // into the library and cleared as soon as that ends, by return or by a VCL exception.
    if (upgradeBar)
        return -1; // one run at a time
    HINSTANCE__ *library = LoadLibrary(UpgradeLibrary);
    const auto run = contract::Resolve(library, contract::upgrade::AktuExecuteDll);
    const auto state = contract::Resolve(library, contract::upgrade::ust_aktu_frame);
    // Both exports are required: one does the work, and without the other its outcome could not be
    // explained. A library lacking either is freed and reported like one that did not load.
    if (!run || !state) {
        if (library)
            FreeLibrary(library);
        Application->MessageBox(StoredText("Resstrings_IDS_nie_mozna_zaladowac_aktualizacji",
                                    "Nie można załadować biblioteki aktualizacji %1.")
                                    .arg(UpgradeLibrary),
            Application->Title(), MB_ICONERROR);
        return -1;
    }

    m_upgradeProgress->SetPosition(0);
    m_upgradePanel->Show();
    upgradeBar = m_upgradeProgress;
    int result = 1;
    try {
        result = run(0, Session::Instance().Connection(), ShowUpgradeProgress, true, 0);
    } catch (const vcl::Exception &e) {
        // The run is over for the rest of the window before the box opens: flag cleared, panel
        // hidden, library released.
        upgradeBar = nullptr;
        m_upgradePanel->Hide();
        FreeLibrary(library);
        Application->MessageBox(e.Message, UpgradeCaption(), MB_ICONERROR);
        return 1;
    }
    upgradeBar = nullptr;
    // Only a database the library refused at its own new version needs no update; a run that
    // resumed an interrupted one at that version and failed is a failure like any other.
    const auto newVersion = contract::Resolve(library, contract::upgrade::AktuGetNewVersionW);
    const auto newRelease = contract::Resolve(library, contract::upgrade::AktuGetNewReleaseW);
    // The tests run left to right, so the state pointer is checked before its fields and both
    // functions before they are called. A database that is merely in use fails the test, as does
    // one whose version matches but whose release differs.
    if (result != 0 && *state && (*state)->wersjaOdrzucona && !(*state)->bazaZajeta && newVersion
        && newRelease && (*state)->wersjaBazy == newVersion()
        && (*state)->releaseBazy == newRelease()) {
        // Put together while the library is still loaded, since both functions live in it.
        const QString version = newVersion() + QStringLiteral(" r") + newRelease();
        FreeLibrary(library);
        m_upgradePanel->Hide();
        Application->MessageBox(
            Words("Baza danych jest aktualna (wersja %1). Aktualizacja nie jest potrzebna.",
                "The database is up to date (version %1). No update is needed.")
                .arg(version),
            UpgradeCaption(), MB_ICONINFORMATION);
        return 0;
    }
    // Message and log are copied into local values because the state belongs to the library and
    // cannot be read after FreeLibrary. The exported variable may itself hold null, in which case
    // both stay empty.
    QString message = *state ? (*state)->komunikat : QString();
    // Replaces the library's message, telling the user what to do about it.
    if (*state && (*state)->bazaZajeta)
        message = Words("Baza danych jest używana przez inny program. Zamknij programy, które z "
                        "niej korzystają, i uruchom aktualizację ponownie.",
            "The database is in use by another program. Close the programs that use it and run "
            "the update again.");
    const QStringList log = *state ? (*state)->log : QStringList();
    FreeLibrary(library);
    ShowUpgradeResult(result, message, log);
    m_upgradePanel->Hide();
    return result;
}

// The result in a few words, the library's message under it, and the whole log.
void THostMainForm::ShowUpgradeResult(int result, const QString &message, const QStringList &log)
{
    // The controls are owned by this window, so the single Free after the modal loop removes them
    // too.
    TForm *window = vcl::Create<TForm>(this);
    window->SetName(QStringLiteral("AktualizacjaWynikForm"));
    window->SetCaption(UpgradeCaption());
    window->SetBorderStyle(bsSizeable);
    window->SetPosition(poMainFormCenter);
    window->SetClientWidth(560);
    window->SetClientHeight(360);

    auto *summary = new TLabel(window);
    summary->SetName(QStringLiteral("lblWynik"));
    summary->SetParent(window);
    summary->SetAlign(alTop);
    summary->SetWordWrap(true);
    summary->Font()->SetStyle(TFontStyles { fsBold });
    // Zero alone counts as success; positive and negative results get the same failure text, and
    // the message below it gives the cause.
    QString text = result == 0
        ? Words("Aktualizacja zakończona powodzeniem.", "The database update has been completed.")
        : Words("Aktualizacja nie powiodła się.", "The database update failed.");
    if (!message.isEmpty())
        text += QStringLiteral("\n") + message;
    summary->SetCaption(text);

    auto *buttons = new TPanel(window);
    buttons->SetParent(window);
    buttons->SetAlign(alBottom);
    buttons->SetHeight(36);
    buttons->SetCaption(QString());
    buttons->SetBevelOuter(bvNone);
    auto *ok = new TButton(window);
    ok->SetName(QStringLiteral("btnOK"));
    ok->SetParent(buttons);
    ok->SetCaption(QStringLiteral("OK"));
    // Measured from the client width of 560: the button starts at 472 and is 80 wide, which leaves
    // 8 pixels to the right edge. Changing the width above means changing it here.
    ok->SetBounds(560 - 88, 6, 80, 25);
    ok->SetModalResult(mrOk);
    // Enter and Escape both press the button, whose modal result ends ShowModal.
    ok->SetDefault(true);
    ok->SetCancel(true);

    auto *memo = new TMemo(window);
    memo->SetName(QStringLiteral("mLog"));
    memo->SetParent(window);
    // Takes the space left between the summary at the top and the buttons at the bottom, so the
    // log grows when the window is resized.
    memo->SetAlign(alClient);
    memo->SetReadOnly(true);
    memo->Lines()->SetText(log.join(QLatin1Char('\n')));

    window->ShowModal();
    vcl::Free(window);
}

// Makes a new window at each call, so several drivers can be open side by side.
TForm *THostMainForm::OpenDrivers()
{
    auto *window = vcl::Create<TKierowcaForm>(Application);
    window->Show();
    // A WM_OKNO_NOWE for this window may have listed it already; the search keeps it from
    // appearing twice in the menu.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.emplace_back(window);
    UpdateWindowMenu();
    return window;
}

// Opens a module in four steps: rights, library, entry point, handle. True means the entry point
// was called and returned; a false answer follows a message to the user.
bool THostMainForm::OpenModule(const QString &library)
{
    // Asked before the library is touched, so nothing of a module is loaded for a user without
    // rights to it.
    const int fl = RightsFlag(library);
    if (fl < 0) {
        Application->MessageBox(
            StoredText("Resstrings_IDS_brak_uprawnien_do_modulu", "Brak uprawnień do modułu %1.")
                .arg(library),
            Application->Title(), MB_ICONEXCLAMATION);
        return false;
    }
    // A module is loaded once and its handle reused until WM_MODUL_ZWOLNIJ removes it. The count
    // comes first because indexing alone would insert an empty entry.
    HINSTANCE__ *module = m_modules.count(library) ? m_modules[library] : nullptr;
    if (!module) {
        module = LoadHostLibrary(library);
        if (!module) {
            Application->MessageBox(StoredText("Resstrings_IDS_nie_mozna_zaladowac_modulu",
                                        "Nie można załadować modułu %1.")
                                        .arg(library),
                Application->Title(), MB_ICONERROR);
            return false;
        }
        m_modules[library] = module;
    }
    const auto execute = contract::Resolve(module, contract::module::Execute);
    const auto setInstance = contract::Resolve(module, contract::module::SetDllInstance);
    // The library stays loaded and in the map, so a further try reports the same thing without
    // loading it again.
    if (!execute) {
        Application->MessageBox(
            StoredText("Resstrings_IDS_modul_bez_execute", "Moduł %1 nie ma funkcji _Execute.")
                .arg(library),
            Application->Title(), MB_ICONERROR);
        return false;
    }
    execute(Application, fl);
    // Optional for the module. It receives its own handle as a number, the form in which
    // WM_MODUL_ZWOLNIJ identifies the module to release.
    if (setInstance)
        setInstance(reinterpret_cast<intptr_t>(module));
    return true;
}

// Receives what the modules and the queue send to the main window. The messages handled here stop
// here; the rest go to TForm.
void THostMainForm::WndProc(TMessage &message)
{
    switch (message.Msg) {
    case WM_LISTA_EDYCJA:
        // Zero marks the start of editing from a list, and the active window is taken as that
        // list. Another value marks the end. In between, newly reported windows are linked to it.
        if (message.WParam == 0) {
            // Emptied before the search, so that with no active window new forms are not tied to
            // the previous list.
            m_editingList = nullptr;
            for (TForm *window : Windows())
                if (window->Active())
                    m_editingList = window;
        } else {
            m_editingList = nullptr;
        }
        return;
    // A new window and a changed title share the handling: an unknown window is added in either
    // case, and the menu is rebuilt to show the current caption.
    case WM_OKNO_NOWE:
    case WM_OKNO_TYTUL: {
        TForm *window = FormOfHandle(message.WParam);
        if (!window)
            return;
        if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
            m_windows.emplace_back(window);
        // The first link stays: a later title change while another list is editing does not move
        // the window. A list is not linked to itself.
        if (m_editingList && m_editingList != window && !m_openedFrom.count(window))
            m_openedFrom[window] = m_editingList;
        UpdateWindowMenu();
        return;
    }
    case WM_OKNO_USUNIETE: {
        TForm *window = FormOfHandle(message.WParam);
        // Drops entries that have turned null along with this window. If the handle no longer
        // leads to a form, only the null ones go.
        std::erase_if(m_windows, [window](const QPointer<TForm> &w) { return !w || w == window; });
        // The map is keyed by address. An entry left behind could be taken for the link of a later
        // form created at the same place.
        m_openedFrom.erase(window);
        UpdateWindowMenu();
        return;
    }
    case WM_OKNO_ZAMKNIJ:
        // Close, not Free, so the window can still ask about unsaved changes and refuse.
        if (TForm *window = FormOfHandle(message.WParam))
            window->Close();
        return;
    case WM_MODUL_ZWOLNIJ: {
        auto *module = reinterpret_cast<HINSTANCE__ *>(message.WParam);
        // Handles that are zero or not in the map are ignored, so a repeated request does not
        // release a library twice.
        for (auto it = m_modules.begin(); module && it != m_modules.end(); ++it) {
            if (it->second == module) {
                // Forgotten before it is freed, so OpenModule loads it afresh next time. The loop
                // must end here, as erasing has made the iterator unusable.
                m_modules.erase(it);
                FreeHostLibrary(module);
                break;
            }
        }
        return;
    }
    case WM_OKNO_ROZMIAR:
        return;
    // The report queue's messages reach its panel with their arguments unchanged (WM_COPYDATA
    // synchronously, so that its block stays valid).
    case WM_KOLEJKA_NOWY:
    case WM_RAPORT_ZAMKNIJ:
    case WM_RAPORT_KONIEC:
    case WM_KOLEJKA_AUTOPOKAZ:
    case WM_KOLEJKA_EDYTUJ:
    case WM_COPYDATA:
        // Without a queue the message is dropped and its Result keeps the value it came with.
        if (TFrame *queue = ReportQueue())
            message.Result = queue->Perform(message.Msg, message.WParam, message.LParam);
        return;
    default:
        TForm::WndProc(message);
    }
}

} // namespace host

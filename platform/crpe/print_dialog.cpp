#include "platform/crpe/print_dialog.h"

#include "platform/crpe/crpe.h"
#include "platform/crpe/layout.h"
#include "platform/crpe/print_system.h"
#include "platform/crpe/report_def.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/toolkit_translation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <algorithm>
#include <utility>
#include <vector>

namespace crpe {

namespace {

// The dialog's "Pages" field takes a list of ranges ("2,5"; "1-3,7"): its print button is
// offered only for a list that can be printed, and the list reaches the printer.
// The widgets are found by Qt's own, undocumented names (pagesRadioButton, pagesLineEdit,
// pageSetCombo, the duplex box and the page setup's fields); the dialog tests of
// tests/platform/crpe/print_test.cpp use the same names and fail when a Qt renames them.
class PrintDialog : public QPrintDialog
{
public:
    PrintDialog(QPrinter *printer, const QPageLayout &paper, QWidget *parent)
        : QPrintDialog(printer, parent)
        , m_paper(paper)
    {
        m_pages = findChild<QRadioButton *>(QStringLiteral("pagesRadioButton"));
        m_list = findChild<QLineEdit *>(QStringLiteral("pagesLineEdit"));
        auto *buttons = findChild<QDialogButtonBox *>();
        m_print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (!m_pages || !m_list || !m_print)
            return;
        const auto offer = [this] { m_print->setEnabled(!m_pages->isChecked() || printable()); };
        connect(m_pages, &QRadioButton::toggled, this, offer);
        connect(m_list, &QLineEdit::textChanged, this, offer);
        translateTwoSided();
        // The printer's properties come in a dialog of their own, made when first needed.
        installEventFilter(this);
    }

    // Whether the dialog offered printing on both sides: the printer's driver can.
    bool offersTwoSided() const
    {
        for (const char *name : { "duplexLong", "duplexShort" })
            if (const auto *b = findChild<QRadioButton *>(QString::fromLatin1(name));
                b && b->isEnabled())
                return true;
        return false;
    }

    // Whether the user confirmed the printer's properties the dialog holds now: only then do
    // they reach the job; else the printer's own settings stand.
    bool propertiesConfirmed() const { return !m_confirmed.isNull(); }

    void accept() override
    {
        // The toolkit checks the list it has not yet taken from the field.
        if (m_pages && m_pages->isChecked()) {
            if (!printable())
                return;
            printer()->setPageRanges(ranges());
        }
        QPrintDialog::accept();
    }

    // The page set the dialog offers where the printer takes one: every, odd or even pages.
    TCrpePrintOptions::PageSet pageSet() const
    {
        const auto *set = findChild<QComboBox *>(QStringLiteral("pageSetCombo"));
        if (!set || !set->isEnabled())
            return TCrpePrintOptions::AllPages;
        return set->currentIndex() == 1 ? TCrpePrintOptions::OddPages
            : set->currentIndex() == 2  ? TCrpePrintOptions::EvenPages
                                        : TCrpePrintOptions::AllPages;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == this && event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && child != this)
                child->installEventFilter(this);
        } else if (watched != this && event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->findChild<QComboBox *>(QStringLiteral("pagesPerSheetCombo")))
                showProperties(*dialog);
        }
        return QPrintDialog::eventFilter(watched, event);
    }

private:
    // Qt's texts of the two-sided box are newer than its translations; its older words for the
    // same, which are translated, reach the Polish user in Polish.
    void translateTwoSided()
    {
        if (auto *box = findChild<QGroupBox *>(QStringLiteral("duplex")))
            box->setTitle(QCoreApplication::translate("QPrintSettingsOutput", "Duplex Printing"));
        const std::pair<const char *, const char *> texts[] = { { "noDuplex", "None" },
            { "duplexLong", "Long side" }, { "duplexShort", "Short side" } };
        for (const auto &[name, text] : texts)
            if (auto *b = findChild<QRadioButton *>(QString::fromLatin1(name)))
                b->setText(QCoreApplication::translate("QPrintSettingsOutput", text));
    }

    // The printer's properties, each time they show: they show what will print.
    void showProperties(QDialog &properties)
    {
        if (!properties.property(Watched).toBool()) {
            properties.setProperty(Watched, true);
            connect(&properties, &QDialog::accepted, this,
                [this, p = &properties] { m_confirmed = p; });
        }
        showTheReportsPaper(properties);
        offerOnlyWhatReachesTheJob(properties);
        translateTheDriversOptions(properties);
        if (m_confirmed != &properties)
            showThePrintersPagesPerSheet(properties);
    }
    static constexpr const char *Watched = "km_watched";

    // The report is laid out on its own paper, in its own orientation and margins: the
    // properties show them and do not offer to change them. A PDF file takes no job options.
    void offerOnlyWhatReachesTheJob(QWidget &properties) const
    {
        for (const char *name : PageGeometry)
            if (auto *w = properties.findChild<QWidget *>(QString::fromLatin1(name)))
                w->setEnabled(false);
        if (printer()->outputFormat() == QPrinter::PdfFormat)
            for (const char *name : JobSettings)
                if (auto *w = properties.findChild<QWidget *>(QString::fromLatin1(name)))
                    w->setEnabled(false);
    }
    static constexpr const char *PageGeometry[] = { "pageSizeCombo", "pageWidth", "pageHeight",
        "paperSource", "portrait", "landscape", "reverseLandscape", "reversePortrait", "topMargin",
        "leftMargin", "rightMargin", "bottomMargin", "unitCombo" };
    static constexpr const char *JobSettings[] = { "jobHoldComboBox", "jobHoldTimeEdit",
        "jobBillingLineEdit", "jobPrioritySpinBox", "startBannerPageCombo", "endBannerPageCombo" };

    // The page tab shows the paper and orientation the report prints on, not the printer's
    // default ones.
    void showTheReportsPaper(QWidget &properties) const
    {
        if (!m_paper.isValid())
            return;
        if (auto *size = properties.findChild<QComboBox *>(QStringLiteral("pageSizeCombo"))) {
            const QPageSize paper = m_paper.pageSize();
            for (int i = 0; i < size->count(); ++i) {
                const QPageSize offered = size->itemData(i).value<QPageSize>();
                if (paper.id() == QPageSize::Custom ? offered.isEquivalentTo(paper)
                                                    : offered.id() == paper.id()) {
                    size->setCurrentIndex(i);
                    break;
                }
            }
        }
        // The toolkit follows the orientation buttons' clicks only.
        const char *orientation
            = m_paper.orientation() == QPageLayout::Landscape ? "landscape" : "portrait";
        if (auto *button = properties.findChild<QRadioButton *>(QString::fromLatin1(orientation))) {
            button->setEnabled(true);
            button->click();
        }
    }

    // The driver names its options and their choices in English.
    static void translateTheDriversOptions(QWidget &properties)
    {
        auto *options = properties.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        if (!options || !options->widget())
            return;
        const auto translated = [](const QString &text) {
            return QCoreApplication::translate(vcl::PrinterDriverTexts, text.toUtf8().constData());
        };
        for (auto *group : options->widget()->findChildren<QGroupBox *>())
            group->setTitle(translated(group->title()));
        for (auto *label : options->widget()->findChildren<QLabel *>())
            label->setText(translated(label->text()));
        for (auto *choices : options->widget()->findChildren<QComboBox *>())
            for (int i = 0; i < choices->count(); ++i)
                choices->setItemText(i, translated(choices->itemText(i)));
    }

    // Until the user chooses otherwise, the pages per sheet and their order are the printer's
    // own (its instance's or its queue's default), as they print.
    void showThePrintersPagesPerSheet(QWidget &properties)
    {
        if (printer()->outputFormat() != QPrinter::NativeFormat)
            return;
        // The toolkit's boxes hold these in this order.
        static const QStringList counts { QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("9"), QStringLiteral("16") };
        static const QStringList orders { QStringLiteral("lrtb"), QStringLiteral("lrbt"),
            QStringLiteral("rlbt"), QStringLiteral("rltb"), QStringLiteral("btlr"),
            QStringLiteral("btrl"), QStringLiteral("tblr"), QStringLiteral("tbrl") };
        const QString name = printer()->printerName();
        selectChoice(properties.findChild<QComboBox *>(QStringLiteral("pagesPerSheetCombo")),
            std::max<int>(0, counts.indexOf(printerJobOption(name, "number-up"))));
        selectChoice(properties.findChild<QComboBox *>(QStringLiteral("pagesPerSheetLayoutCombo")),
            std::max<int>(0, orders.indexOf(printerJobOption(name, "number-up-layout"))));
    }
    static void selectChoice(QComboBox *box, int choice)
    {
        if (!box)
            return;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toInt() == choice)
                box->setCurrentIndex(i);
    }

    QPageRanges ranges() const { return QPageRanges::fromString(m_list->text()); }
    // A list of the report's own pages: one past its end would print nothing.
    bool printable() const { return !ranges().isEmpty() && ranges().lastPage() <= maxPage(); }

    QRadioButton *m_pages = nullptr;
    QLineEdit *m_list = nullptr;
    QPushButton *m_print = nullptr;
    QPageLayout m_paper;
    // The properties the user confirmed; the toolkit makes them anew for another printer.
    QPointer<QDialog> m_confirmed;
};

// Qt keeps the options its dialog chose for CUPS (pages per sheet, holding, priority, banners,
// the driver's own) in its print engine under this key: name, value, name, value...
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the dialog chose that the print system applies to the job. The pages, their set and
// order and the copies are painted here: the printer must not choose them a second time.
// The toolkit fills in every property, also those the user never saw: they are the user's
// choice only once the user confirmed them.
JobOptions jobOptions(QPrinter &printer, bool twoSided, bool propertiesConfirmed)
{
    JobOptions options;
    if (twoSided) {
        const char *sides = printer.duplex() == QPrinter::DuplexNone ? "one-sided"
            : printer.duplex() == QPrinter::DuplexShortSide          ? "two-sided-short-edge"
                                                                     : "two-sided-long-edge";
        options.emplace_back(QStringLiteral("sides"), QString::fromLatin1(sides));
    }
    static const QStringList paintedHere { QStringLiteral("page-set"),
        QStringLiteral("page-ranges"), QStringLiteral("copies"), QStringLiteral("Collate"),
        QStringLiteral("outputorder") };
    if (!propertiesConfirmed)
        return options;
    const QStringList cups = printer.printEngine()->property(CupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < cups.size(); i += 2)
        if (!paintedHere.contains(cups[i]))
            options.emplace_back(cups[i], cups[i + 1]);
    return options;
}

// The paper and orientation the report is laid out on.
QPageLayout paperOf(TCrpe *owner)
{
    owner->Pages()->Count();
    const Result *laidOut = owner->job() ? owner->job()->result.get() : nullptr;
    if (!laidOut)
        return {};
    const double w = laidOut->pageWidth / 20.0, h = laidOut->pageHeight / 20.0; // points
    return QPageLayout(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point),
        w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

bool promptPrinter(TCrpe *owner)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!owner->Printer()->Name().isEmpty())
        printer.setPrinterName(owner->Printer()->Name());
    TCrpePrintOptions *o = owner->PrintOptions();
    printer.setCopyCount(o->Copies());
    printer.setCollateCopies(o->Collation());
    QWidget *parent = owner->DialogParent() ? owner->DialogParent()->Widget() : nullptr;
    const QPageLayout paper = paperOf(owner);
    if (paper.isValid())
        printer.setPageLayout(paper);
    PrintDialog dialog(&printer, paper, parent);
    const int document = owner->Printer()->DocumentPages();
    dialog.setMinMax(1, std::max(document > 0 ? document : owner->Pages()->Count(), 1));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    owner->Printer()->SetName(printer.printerName());
    owner->Printer()->SetPrinterOptions(owner->Printer()->PrinterOptions() | popPrinter | popMode);
    // "Print to file" in the dialog: this print goes into that PDF file.
    const bool toFile
        = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (toFile)
        o->SetOutputFileName(printer.outputFileName());
    owner->Printer()->SetMode(toFile ? QByteArray()
                                     : packJobOptions(jobOptions(printer, dialog.offersTwoSided(),
                                         dialog.propertiesConfirmed())));
    std::vector<std::pair<int, int>> ranges;
    if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty()) {
        for (const QPageRanges::Range &range : printer.pageRanges().toRangeList())
            ranges.emplace_back(range.from, range.to);
        o->SetStartPage(uint16_t(std::min(ranges.front().first, 65535)));
        o->SetStopPage(uint16_t(std::min(ranges.back().second, 65535)));
    }
    // One range is the start and stop pages themselves.
    if (ranges.size() > 1)
        o->SetPageRanges(std::move(ranges));
    o->SetPageSet(dialog.pageSet());
    o->SetReverseOrder(printer.pageOrder() == QPrinter::LastPageFirst);
    o->SetCopies(printer.copyCount());
    o->SetCollation(printer.collateCopies());
    return true;
}

} // namespace crpe

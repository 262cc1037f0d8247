#include "ramka/list_tool_bar.h"

#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

namespace {

// A frame with the main bar's members and handlers, each handler noting its button's name.
class BarFrame : public TFrame
{
public:
    explicit BarFrame(TComponent *owner)
        : TFrame(owner)
    {
        ToolBar = new TToolBar(this);
        ToolBar->SetParent(this);
    }

    TToolBar *ToolBar;
    TToolButton *nowy, *edycja, *usun, *nkopiowanie, *odswiez, *usunfiltry, *zapisz, *podglad,
        *widoczne, *reset, *dostosuj_szerokosc, *tbImportZPliku, *tbExportDoPliku;
    QStringList clicked;

    void nowyClick(TObject *s) { note(s); }
    void edycjaClick(TObject *s) { note(s); }
    void usunClick(TObject *s) { note(s); }
    void nkopiowanieClick(TObject *s) { note(s); }
    void odswiezClick(TObject *s) { note(s); }
    void usunfiltryClick(TObject *s) { note(s); }
    void zapiszClick(TObject *s) { note(s); }
    void podgladClick(TObject *s) { note(s); }
    void widoczneClick(TObject *s) { note(s); }
    void resetClick(TObject *s) { note(s); }
    void dostosuj_szerokoscClick(TObject *s) { note(s); }
    void tbImportZPlikuClick(TObject *s) { note(s); }
    void tbExportDoPlikuClick(TObject *s) { note(s); }

    std::vector<TToolButton *> buttons() const
    {
        return { nowy, edycja, usun, nkopiowanie, odswiez, usunfiltry, zapisz, podglad, widoczne,
            reset, dostosuj_szerokosc, tbImportZPliku, tbExportDoPliku };
    }

private:
    void note(TObject *sender) { clicked << static_cast<TComponent *>(sender)->Name(); }
};

TEST(ListToolBar, ButtonsStandInOrderWithTheirImagesAndReachTheirOwnHandlers)
{
    for (const bool hints : { true, false }) {
        SCOPED_TRACE(hints ? "with hints" : "without hints");
        auto *frame = new BarFrame(nullptr);
        ramka::buildMainToolButtons(frame, hints);
        const QStringList names { "nowy", "edycja", "usun", "nkopiowanie", "odswiez", "usunfiltry",
            "zapisz", "podglad", "widoczne", "reset", "dostosuj_szerokosc", "tbImportZPliku",
            "tbExportDoPliku" };
        const std::vector<TToolButton *> buttons = frame->buttons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            ASSERT_NE(buttons[i], nullptr);
            EXPECT_EQ(buttons[i]->Name(), names[qsizetype(i)]);
            EXPECT_EQ(buttons[i]->ImageIndex(), int(i));
            EXPECT_EQ(buttons[i]->Parent(), frame->ToolBar);
            EXPECT_EQ(buttons[i]->Owner(), frame);
            buttons[i]->OnClick(buttons[i]);
        }
        EXPECT_EQ(frame->clicked, names) << "each button reaches the handler of its own name";
        EXPECT_EQ(frame->nowy->Hint(), hints ? QStringLiteral("Nowy wpis") : QString());
        EXPECT_EQ(frame->dostosuj_szerokosc->Hint(),
            hints ? QStringLiteral("Dostosuj szerokość kolumn") : QString());
        EXPECT_FALSE(frame->usunfiltry->Enabled()) << "waits for a filter";
        EXPECT_FALSE(frame->tbImportZPliku->Visible());
        EXPECT_FALSE(frame->tbExportDoPliku->Visible());
        EXPECT_TRUE(frame->nowy->Enabled() && frame->nowy->Visible());
        vcl::Free(frame);
    }
}

} // namespace

/*
 * Builds the main tool bar on a bare frame and checks what a user would meet: order, images,
 * hints, starting state and which handler each button reaches. The frame's handlers only write
 * down a name, so pressing the buttons in turn must yield the list of names in bar order. A
 * handler wired to the wrong button shows up as a wrong name in that list.
 */
#include "ramka/list_tool_bar.h"

#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

namespace {

// A frame with the parts both list frames hold, each handler noting its button's name.
class BarFrame : public TFrame, public ramka::ListFrameParts
{
public:
    explicit BarFrame(TComponent *owner)
        : TFrame(owner)
    {
        // The buttons are expected to have this bar as their parent, so it has to exist before
        // they are built.
        ToolBar = new TToolBar(this);
        ToolBar->SetParent(this);
    }

    QStringList clicked;

    // Each handler notes the button it belongs to, whichever button calls it.
    ramka::ListFrameHandlers handlers()
    {
        // The closures keep the frame's pointer, so they must not be called once the frame is
        // freed.
        const auto noting = [this](const char *button) -> TNotifyEvent {
            return [this, button](TObject *) { clicked << QString::fromLatin1(button); };
        };
        ramka::ListFrameHandlers h;
        h.nowyClick = noting("nowy");
        h.edycjaClick = noting("edycja");
        h.usunClick = noting("usun");
        h.nkopiowanieClick = noting("nkopiowanie");
        h.odswiezClick = noting("odswiez");
        h.usunfiltryClick = noting("usunfiltry");
        h.zapiszClick = noting("zapisz");
        h.podgladClick = noting("podglad");
        h.widoczneClick = noting("widoczne");
        h.resetClick = noting("reset");
        h.dostosuj_szerokoscClick = noting("dostosuj_szerokosc");
        h.tbImportZPlikuClick = noting("tbImportZPliku");
        h.tbExportDoPlikuClick = noting("tbExportDoPliku");
        return h;
    }

    // Same order as the names in the test, which compares the two by index.
    std::vector<TToolButton *> buttons() const
    {
        return { nowy, edycja, usun, nkopiowanie, odswiez, usunfiltry, zapisz, podglad, widoczne,
            reset, dostosuj_szerokosc, tbImportZPliku, tbExportDoPliku };
    }
};

TEST(ListToolBar, ButtonsStandInOrderWithTheirImagesAndReachTheirOwnHandlers)
{
    for (const bool hints : { true, false }) {
        SCOPED_TRACE(hints ? "with hints" : "without hints");
        auto *frame = new BarFrame(nullptr);
        // The frame goes in twice: as the component that owns the buttons, and as the parts whose
        // button pointers get filled.
        ramka::buildMainToolButtons(frame, *frame, hints, frame->handlers());
        const QStringList names { "nowy", "edycja", "usun", "nkopiowanie", "odswiez", "usunfiltry",
            "zapisz", "podglad", "widoczne", "reset", "dostosuj_szerokosc", "tbImportZPliku",
            "tbExportDoPliku" };
        const std::vector<TToolButton *> buttons = frame->buttons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            // An assert, as the lines below go through the pointer.
            ASSERT_NE(buttons[i], nullptr);
            EXPECT_EQ(buttons[i]->Name(), names[qsizetype(i)]);
            // The image number is the place on the bar, counted from 0, so a button put in the
            // middle shifts the image of each one after it.
            EXPECT_EQ(buttons[i]->ImageIndex(), int(i));
            EXPECT_EQ(buttons[i]->Parent(), frame->ToolBar);
            EXPECT_EQ(buttons[i]->Owner(), frame);
            // The handler is called directly, so it runs for the disabled and hidden buttons too.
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
        // The frame was made without an owner, so nothing else would free it; its buttons are
        // owned by it.
        vcl::Free(frame);
    }
}

} // namespace

// The main tool bar both list frames build: thirteen buttons in their designed order, each
// showing the image of its place in the bar's image list and bound to the frame's handler of
// the same name. Import and export stand hidden until a list offers them; "usunfiltry" waits
// for a filter.
#pragma once

#include "ramka/frame_parts.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"

#include <QString>

namespace ramka {

// A tool button named and placed on its bar; an empty hint leaves it none.
TToolButton *newToolButton(
    TComponent *owner, TToolBar *bar, const QString &name, const QString &hint = QString());

// The frame's main buttons on its ToolBar, owned by the frame; withHints gives them the
// designed hints.
void buildMainToolButtons(
    TComponent *owner, ListFrameParts &parts, bool withHints, const ListFrameHandlers &handlers);

// The pop-up menu allows what the buttons allow; copying needs both new and edit.
void menuFollowsButtons(ListFrameParts &parts, bool rows);

// With the grid disabled, every tool button the frame owns is too, but those on a derived
// list's "ToolBar1".
void disableButtonsOfDisabledGrid(TComponent *frame);

} // namespace ramka

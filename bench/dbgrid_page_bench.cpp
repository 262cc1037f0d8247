// The data grid over 1,000 and 1,000,000 records: the time to paint one page after a jump to a
// random record. The grid holds only the rows on screen, so the two should match; prints both
// and their ratio.
#include "tests/platform/vdx/memory_dataset.h"

#include "platform/vcl/forms.h"
#include "platform/vdx/dbgrids.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

TColor rowColour(TCustomDBGrid *grid)
{
    return grid->DataSet()->RecNo() % 2 ? clWhite : TColor(0xEAE4E1);
}

// Milliseconds per painted page, the best of three runs of 300 jumps.
double pageTime(int rows)
{
    TForm *form = vcl::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 1000, 700);
    MemoryDataSet data(rows);
    TDataSource source(nullptr);
    source.SetDataSet(&data);
    auto *grid = new TVDXDBGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 900, 600);
    grid->SetDefaultDrawing(false);
    for (const char *field : { "id", "guid", "nazwa", "kwota" }) {
        TColumn *c = grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromLatin1(field));
        c->SetWidth(field[0] == 'g' ? 260 : 150);
    }
    // The list frame paints every cell itself: the field's text on the row's colour.
    grid->OnDrawColumnCell
        = [grid](TObject *, const TRect &r, int, TColumn *column, TGridDrawState) {
              TCanvas *c = grid->Canvas();
              c->Brush()->SetColor(rowColour(grid));
              c->FillRect(r);
              c->TextOut(r.Left + 2, r.Top + 2, column->Field()->DisplayText());
          };
    grid->SetDataSource(&source);
    data.Open();
    form->Show();
    grid->Snapshot();

    std::mt19937 random(7);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int jumps = 300;
        for (int i = 0; i < jumps; ++i) {
            data.SetRecNo(1 + int(random() % unsigned(rows)));
            grid->Snapshot();
        }
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count()
            / jumps;
        best = std::min(best, ms);
    }
    vcl::Free(form);
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const double small = pageTime(1000);
    const double large = pageTime(1000000);
    std::printf("page paint: 1,000 records %.3f ms; 1,000,000 records %.3f ms (ratio %.2f)\n",
        small, large, large / small);
    return 0;
}

// The controls on the items of a test dialog: chooser, list view, list box,
// progress bar, owner-drawn button, coloured areas and pictures, and how the
// dialog paints them and passes them its scroll and mouse events.
#include "tests/ui/UiTestSupport.h"

#include "foundation/Resources/Resources.h"
#include "support/TempFolder.h"
#include "ui/Controls/Controls.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/Bitmaps.h"
#include "ui/qt/ControlWidgets.h"
#include "ui/qt/DialogWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Item numbers of the test dialog. They have to agree with the dialog's resource, as Widget()
// casts to a class chosen by the caller on the strength of the number.
enum : int16_t {
    kCombo = 3, kView = 4, kList = 5, kMultiList = 6, kOwnerButton = 7, kBar = 8, kArea = 9, kAreaLabel = 10,
    kPicture = 11, kSlider = 14, kOverlap = 15, kBeside = 16,
};

// The test dialog, open.
struct OpenDialog {
    RecordingDialog dialog{902};
    // A constructor cannot use a fatal assertion, so a failed Create is reported here and the test
    // body still runs.
    OpenDialog() { EXPECT_EQ(dialog.Create(0, nullptr, 0), kStatusOk); }
    ~OpenDialog()
    {
        dialog.Close();
        ProcessEvents();
    }
    // The cast is unchecked: T must be the class the item's widget really has, or a base of it.
    template <typename T> T* Widget(int16_t item) { return static_cast<T*>(ItemWidgetOf(&dialog, item)); }
    // Reads what has been drawn into the window through the Gfx calls. This differs from grab(),
    // which makes the widgets paint anew.
    QColor Pixel(int x, int y)
    {
        GfxColor color{};
        GfxGetPixelOf(dialog.GetWindow(), x, y, &color);
        return QColor(color.red, color.green, color.blue);
    }
    QPoint Centre(int16_t item)
    {
        GfxRect rect;
        dialog.GetItemRect(item, &rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
};

// Entries count from 1. A failed call gives the marker text, so that an unexpected failure shows
// up as a plain text difference.
std::string Text(TChooser& chooser, int32_t entry)
{
    char buffer[256];
    return chooser.GetItemText(entry, buffer, sizeof buffer) == kStatusOk ? buffer : "<error>";
}

// Rows and columns count from 0, unlike chooser entries. The marker tells a cell that cannot be
// read from one that is there but empty.
std::string Cell(TMCListBox& list, int32_t row, int32_t column)
{
    char buffer[256];
    return list.GetCellText(row, column, buffer, sizeof buffer) == kStatusOk ? buffer : "<none>";
}

QColor ColorOf(const GfxColor& c) { return QColor(c.red, c.green, c.blue); }

// A resource library of solid PNG bitmaps named "1" to "4" in a folder of
// its own, made the resource folder while the scope lasts.
struct ButtonBitmaps {
    // Entry i is the colour of the bitmap named i + 1. The bitmaps are solid, so a single pixel is
    // enough to tell which one was drawn.
    static constexpr QRgb kColors[4] = {qRgb(0, 160, 0), qRgb(120, 120, 120), qRgb(200, 0, 0), qRgb(0, 0, 220)};
    std::string folder;
    ButtonBitmaps()
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/vt-bitmaps-XXXXXX";
        folder = mkdtemp(pattern);
        std::string library = "VantarisResources 1\n";
        for (int i = 0; i < 4; ++i) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(kColors[i]);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // Each entry states its length before the data, because the PNG bytes can contain line
            // ends themselves and could not be split by lines.
            library += "BITMAP\t" + std::to_string(i + 1) + "\t" + std::to_string(png.size()) + "\n" +
                       png.toStdString() + "\n";
        }
        // The stream is a temporary, closed at the end of this statement, so the library is
        // complete on disk before the folder is set. Binary mode keeps the PNG bytes unchanged.
        std::ofstream(folder + "/buttons.reslib", std::ios::binary) << library;
        EXPECT_EQ(ResSetFolder(folder.c_str()), kStatusOk);
    }
    ~ButtonBitmaps()
    {
        // The resource folder goes back to the test data before the library is deleted. The file
        // has to go first, since rmdir removes empty folders only.
        ResSetFolder(VANTARIS_SOURCE_DIR "/tests/ui/data");
        std::remove((folder + "/buttons.reslib").c_str());
        rmdir(folder.c_str());
    }
};

// A control that records the events its dialog passes on.
class RecordingControl : public TDummyControl {
public:
    StatusCode OnScroll(TKelEvent* event) override
    {
        scrolls.push_back(event->message);
        return kStatusOk;
    }
    StatusCode OnMouseDown(TKelEvent*) override
    {
        ++mouseDowns;
        return kStatusOk;
    }
    std::vector<uint32_t> scrolls;
    int mouseDowns = 0;
};

} // namespace

TEST(Controls, AttachNamesAndFinds)
{
    OpenDialog open;
    TDummyControl unattached;
    // Without a window and an item of its own, the control matches the empty query but no real
    // window.
    EXPECT_TRUE(unattached.IsItem(nullptr, 0));
    EXPECT_FALSE(unattached.IsItem(open.dialog.GetWindow(), 0));
    EXPECT_EQ(unattached.Attach(nullptr, 3), kStatusIllegalArgument);

    TChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kCombo), kStatusOk);
    EXPECT_STREQ(chooser.GetName(), "control item 3");
    // Item 0 and a null window each leave their half of the comparison out: the window alone or
    // the item number alone is enough here, while a wrong item number next to the right window is
    // not.
    EXPECT_TRUE(chooser.IsItem(open.dialog.GetWindow(), 0));
    EXPECT_TRUE(chooser.IsItem(nullptr, kCombo));
    EXPECT_FALSE(chooser.IsItem(open.dialog.GetWindow(), kView));
    EXPECT_EQ(UiFindControl(open.dialog.GetWindow(), kCombo), &chooser);
    // The item exists in the dialog, but no control was attached to it, so the search finds
    // nothing.
    EXPECT_EQ(UiFindControl(open.dialog.GetWindow(), kView), nullptr);

    chooser.SetEnabled(false);
    EXPECT_FALSE(chooser.IsEnabled());
    // The state has to reach the Qt widget as well as the control's own flag.
    EXPECT_FALSE(open.Widget<QWidget>(kCombo)->isEnabled());
    // Hiding empties the item's rectangle; showing gives it back.
    GfxRect before;
    open.dialog.GetItemRect(kCombo, &before);
    chooser.SetVisible(false);
    GfxRect hidden;
    open.dialog.GetItemRect(kCombo, &hidden);
    EXPECT_EQ(hidden, GfxRect{});
    EXPECT_FALSE(chooser.IsVisible());
    // isVisibleTo asks for the widget's own hidden state relative to the window, so the answer
    // does not depend on whether the window itself is on screen.
    EXPECT_FALSE(open.Widget<QWidget>(kCombo)->isVisibleTo(WindowWidgetOf(&open.dialog)));
    chooser.SetVisible(true);
    GfxRect shown;
    open.dialog.GetItemRect(kCombo, &shown);
    EXPECT_EQ(shown, before);
}

TEST(Controls, ChooserEntries)
{
    OpenDialog open;
    TChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kCombo), kStatusOk);
    auto* combo = open.Widget<QComboBox>(kCombo);
    // The dropped list shows twice ten entry heights, less the field.
    EXPECT_EQ(chooser.VisibleEntries(), 19);

    chooser.AddItem("d50x");
    // A null text adds a separator, which still counts as an entry: "D50" after it becomes entry
    // 3.
    chooser.AddItem(nullptr);
    chooser.AddItem("D50");
    chooser.AddItem("d50");
    chooser.AddItem("");
    EXPECT_EQ(chooser.Count(), 5);
    // Adding chooses nothing.
    EXPECT_EQ(chooser.GetSelection(), 0);
    EXPECT_EQ(Text(chooser, 2), std::string(106, '-'));
    // Qt indices start at 0 and chooser entries at 1, so index 1 is entry 2, the separator. It
    // carries the mark in its data and is disabled in the model too.
    EXPECT_EQ(combo->itemData(1).toUInt(), kChooserEntryDisabled);
    EXPECT_FALSE(qobject_cast<QStandardItemModel*>(combo->model())->item(1)->isEnabled());
    EXPECT_EQ(combo->itemData(0).toUInt(), 0u);

    char small[4];
    // "d50x" needs five bytes with its terminator and the buffer has four. Entries 6 and 0 below
    // fail with another status because they lie outside 1 to 5.
    EXPECT_EQ(chooser.GetItemText(1, small, sizeof small), kStatusOutOfMemory);
    EXPECT_EQ(chooser.GetItemText(6, small, sizeof small), kStatusSystemCallFailed);
    EXPECT_EQ(chooser.GetItemText(0, small, sizeof small), kStatusSystemCallFailed);
    EXPECT_EQ(chooser.FindItem("D50"), 3);
    // Three entries begin with these letters if case is ignored, but none is equal to them, and -1
    // is returned rather than an entry number.
    EXPECT_EQ(chooser.FindItem("D5"), -1);

    // A case-insensitive prefix search that goes on until the whole text is
    // equal byte for byte.
    EXPECT_EQ(chooser.SelectByText("d50"), kStatusOk);
    // Entries 1 and 3 also match "d50" as a prefix without regard to case. The search has to pass
    // both to reach the exact text at 4.
    EXPECT_EQ(chooser.GetSelection(), 4);
    EXPECT_EQ(chooser.SelectByText("D50"), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 3);
    EXPECT_EQ(chooser.SelectByText("D5"), kStatusCancelled);
    // A search that fails leaves the earlier choice in place.
    EXPECT_EQ(chooser.GetSelection(), 3);
    EXPECT_EQ(chooser.SelectByText(nullptr), kStatusCancelled);
    char selected[16];
    EXPECT_EQ(chooser.GetSelectedText(selected, sizeof selected), kStatusOk);
    EXPECT_STREQ(selected, "D50");

    // 0 stands for no selection, after which there is no selected text to fetch.
    chooser.SetSelection(0);
    EXPECT_EQ(chooser.GetSelection(), 0);
    EXPECT_EQ(chooser.GetSelectedText(selected, sizeof selected), kStatusSystemCallFailed);

    // Disabling marks the entry; replacing its text enables it again.
    chooser.EnableItem(1, false);
    EXPECT_EQ(combo->itemData(0).toUInt(), kChooserEntryDisabled);
    // The choice is made ahead of the text change to show that replacing entry 1 neither drops nor
    // shifts it.
    chooser.SetSelection(4);
    chooser.SetItemText(1, "new");
    EXPECT_EQ(Text(chooser, 1), "new");
    EXPECT_EQ(combo->itemData(0).toUInt(), 0u);
    EXPECT_EQ(chooser.GetSelection(), 4);
    chooser.Clear();
    EXPECT_EQ(chooser.Count(), 0);
}

TEST(Controls, ChoosingASeparatorKeepsTheSelection)
{
    OpenDialog open;
    TChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kCombo), kStatusOk);
    chooser.AddItem("A");
    chooser.AddItem(nullptr);
    chooser.AddItem("B");
    chooser.SetSelection(1);
    auto* combo = open.Widget<QComboBox>(kCombo);
    // Focus (which the dialog remembers the selection at) needs the active window.
    QApplication::setActiveWindow(WindowWidgetOf(&open.dialog));
    combo->setFocus();
    ProcessEvents();
    // Setting the focus may have reported hits of its own; from here on just those of the choice
    // are counted.
    open.dialog.hits.clear();
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so the test
    // emits it to play that part.
    emit combo->activated(1);
    EXPECT_EQ(chooser.GetSelection(), 1);
    // The choice is undone, yet the dialog still hears of one hit on the item.
    ASSERT_EQ(open.dialog.hits.size(), 1u);
    EXPECT_EQ(open.dialog.hits[0].item, kCombo);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    // Qt index 2 is entry 3, an ordinary entry, so this choice stays.
    EXPECT_EQ(chooser.GetSelection(), 3);
}

TEST(Controls, ChooserEntriesAreDrawnByKind)
{
    // Grey text for separators and disabled entries, the highlight for the
    // chosen entry, window colours for the rest.
    QStandardItemModel model;
    auto* plain = new QStandardItem("Entry");
    auto* disabled = new QStandardItem("Entry");
    // The delegate tells a disabled entry by this mark in the user role, the same place where the
    // chooser test reads it through itemData.
    disabled->setData(kChooserEntryDisabled, Qt::UserRole);
    model.appendRow(plain);
    model.appendRow(disabled);
    ComboEntryDelegate delegate;
    struct Case {
        int row;
        bool selected;
        GfxColor background;
        GfxColor text;
    } cases[] = {
        {0, false, kUiWindowColor, kUiWindowTextColor},
        {0, true, kUiHighlightColor, kUiHighlightTextColor},
        {1, false, kUiWindowColor, kUiGrayTextColor},
        {1, true, kUiWindowColor, kUiGrayTextColor},
    };
    for (const Case& c : cases) {
        QImage image(80, 20, QImage::Format_RGB32);
        // Magenta is none of the expected colours, so a background left unpainted cannot pass.
        image.fill(Qt::magenta);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = c.selected ? QStyle::State_Selected : QStyle::State_None;
        option.font = QFont(QStringLiteral("DejaVu Sans"), 12);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(c.row, 0));
        painter.end();
        // The top right corner lies clear of the short text and shows the background alone.
        EXPECT_EQ(QColor(image.pixel(79, 0)), ColorOf(c.background)) << c.row << c.selected;
        // Smoothed letter edges have mixed colours, so the search asks for just one pixel of the
        // pure text colour in the left half.
        bool textSeen = false;
        for (int y = 0; y < image.height() && !textSeen; ++y)
            for (int x = 0; x < 40 && !textSeen; ++x) textSeen = QColor(image.pixel(x, y)) == ColorOf(c.text);
        EXPECT_TRUE(textSeen) << c.row << c.selected;
    }
}

TEST(Controls, ListViewRowsAndCells)
{
    OpenDialog open;
    TMCListBox list;
    ASSERT_EQ(list.Attach(&open.dialog, kView), kStatusOk);
    auto* view = open.Widget<QTreeWidget>(kView);
    // Widths are percentages of the view: the first column, with 50, takes half its width.
    const int32_t widths[] = {50, 30, 20};
    const char* const titles[] = {"Name", "L", "a"};
    EXPECT_EQ(list.SetColumns(3, widths, titles), 3);
    EXPECT_EQ(view->columnCount(), 3);
    EXPECT_EQ(view->headerItem()->text(1), "L");
    EXPECT_EQ(view->columnWidth(0), view->width() / 2);

    // A run of tabs is one separator.
    EXPECT_EQ(list.AddRow("a\t\tb"), kStatusOk);
    EXPECT_EQ(Cell(list, 0, 0), "a");
    EXPECT_EQ(Cell(list, 0, 1), "b");
    EXPECT_EQ(Cell(list, 0, 2), "");
    // The tab in front does not make an empty first cell, and the fourth text is dropped as there
    // are three columns.
    EXPECT_EQ(list.AddRow("\tc\td\te\tf"), kStatusOk);
    EXPECT_EQ(Cell(list, 1, 0), "c");
    EXPECT_EQ(Cell(list, 1, 2), "e");
    EXPECT_EQ(Cell(list, 1, 3), "<none>");
    EXPECT_EQ(list.AddRow(nullptr), kStatusIllegalArgument);
    // The refused null text must not have left a row behind: the two good rows are 0 and 1.
    EXPECT_EQ(Cell(list, 2, 0), "<none>");
    EXPECT_EQ(Cell(list, 0, 3), "<none>");
    // Only column 0 adds a row.
    EXPECT_EQ(list.SetCellText(5, 1, "x"), kStatusGeneralError);
    EXPECT_EQ(list.RowCount(), 2);

    list.SetMaxRows(3);
    // Two rows of at most three are in use. The insertion below takes the last place, after which
    // both ways of adding are refused until a row is deleted.
    EXPECT_EQ(list.FreeRows(), 1);
    EXPECT_EQ(list.InsertRow(0), kStatusOk);
    // Inserting at 0 puts an empty row in front, so the first text moves on to row 1.
    EXPECT_EQ(Cell(list, 1, 0), "a");
    EXPECT_EQ(list.AddRow("full"), kStatusSwatchelFull);
    EXPECT_EQ(list.InsertRow(0), kStatusSwatchelFull);
    list.DeleteRow(0);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.SetRowImage(0, 4), kStatusOk);
    EXPECT_EQ(view->topLevelItem(0)->data(0, kControlImageRole).toInt(), 4);
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
}

// Here each row takes two items of the tree, row n being items 2n and 2n + 1. The list's calls
// still count rows, so the test compares both numberings.
TEST(Controls, ListViewWithTwoLinesPerRow)
{
    OpenDialog open;
    TMCListBox list;
    ASSERT_EQ(list.Attach(&open.dialog, kView), kStatusOk);
    list.SetColumns(1, nullptr, nullptr);
    list.SetTwoLinesPerRow(true);
    for (const char* text : {"r0", "r1", "r2"}) list.AddRow(text);
    auto* view = open.Widget<QTreeWidget>(kView);
    EXPECT_EQ(view->topLevelItemCount(), 6);
    EXPECT_EQ(list.RowCount(), 3);
    list.DeleteRow(1);
    EXPECT_EQ(view->topLevelItemCount(), 4);
    // With the two items of row 1 gone, "r2" moves from item 4 to item 2 and is now row 1.
    EXPECT_EQ(view->topLevelItem(2)->text(0), "r2");
    list.SelectRow(1, true);
    EXPECT_TRUE(view->topLevelItem(2)->isSelected());
    EXPECT_TRUE(view->topLevelItem(3)->isSelected());
    // The answer is the row, 1, not the tree item, 2.
    EXPECT_EQ(list.GetFirstSelected(), 1);
}

TEST(Controls, ListViewReportsSelectionAndCheckChanges)
{
    OpenDialog open;
    TMCListBox list;
    TMCListBox unattached;
    EXPECT_EQ(unattached.SetRowChecked(0, true), kStatusIllegalArgument);
    ASSERT_EQ(list.Attach(&open.dialog, kView), kStatusOk);
    list.SetColumns(2, nullptr, nullptr);
    list.SetCheckboxes(true);
    for (const char* text : {"one\t1", "two\t2", "three\t3"}) list.AddRow(text);
    // Counts the change notifications of this list alone, leaving aside hits of other items and
    // other kinds of notification.
    auto itemChanges = [&] {
        int count = 0;
        for (const ItemHitRecord& hit : open.dialog.hits)
            count += hit.item == kView && hit.listNotification == kKelListItemChanged ? 1 : 0;
        return count;
    };
    // Writing texts reports nothing.
    EXPECT_EQ(open.dialog.hits.size(), 0u);

    list.SelectRow(1, true);
    // How many notifications one selection raises is left open; it only has to raise some.
    EXPECT_GT(itemChanges(), 0);
    EXPECT_TRUE(list.IsRowSelected(1));
    // A row past the end counts as not selected.
    EXPECT_FALSE(list.IsRowSelected(7));
    EXPECT_EQ(list.GetFirstSelected(), 1);
    list.SelectAll(true);
    EXPECT_EQ(list.GetFirstSelected(), 0);
    list.DeselectAll();
    EXPECT_EQ(list.GetFirstSelected(), -1);

    open.dialog.hits.clear();
    EXPECT_EQ(list.SetRowChecked(2, true), kStatusOk);
    EXPECT_EQ(itemChanges(), 1);
    EXPECT_TRUE(list.IsRowChecked(2));
    EXPECT_FALSE(list.IsRowChecked(1));

    // A check mark is no label edit; a new text in column 0 by the user is.
    open.dialog.hits.clear();
    // Changing the tree item directly plays the part of the user. Check mark and text arrive
    // through the same Qt item, so the dialog has to tell them apart: first a change, then an
    // edited label.
    open.Widget<QTreeWidget>(kView)->topLevelItem(0)->setCheckState(0, Qt::Checked);
    open.Widget<QTreeWidget>(kView)->topLevelItem(0)->setText(0, "renamed");
    ASSERT_EQ(open.dialog.hits.size(), 2u);
    EXPECT_EQ(open.dialog.hits[0].listNotification, kKelListItemChanged);
    EXPECT_EQ(open.dialog.hits[1].listNotification, kKelListLabelEdited);
    EXPECT_EQ(open.dialog.hits[1].parameter, 0);
}

TEST(Controls, ListBoxBehindTheListInterface)
{
    OpenDialog open;
    TListBox single, multiple;
    ASSERT_EQ(single.Attach(&open.dialog, kList), kStatusOk);
    ASSERT_EQ(multiple.Attach(&open.dialog, kMultiList), kStatusOk);
    // A list box has no columns, so none are set up, and the column given when reading a cell is
    // ignored, as with 7 below.
    EXPECT_EQ(single.SetColumns(2, nullptr, nullptr), 0);
    single.AddRow("first");
    single.AddRow("second");
    // This makes an empty row between "first" and "second", which is then filled.
    single.InsertRow(1);
    single.SetRow(1, "middle");
    // Row 3 is one past the last of three rows, so SetRow appends here and the count becomes 4.
    single.SetRow(3, "last");
    EXPECT_EQ(single.RowCount(), 4);
    EXPECT_EQ(Cell(single, 1, 7), "middle");
    EXPECT_EQ(Cell(single, 3, 0), "last");
    single.SetRowText(3, "");
    // An empty row reads like a row that does not exist, unlike an empty cell in the list view.
    EXPECT_EQ(Cell(single, 3, 0), "<none>");
    EXPECT_EQ(Cell(single, 9, 0), "<none>");
    single.DeleteRow(0);
    EXPECT_EQ(Cell(single, 0, 0), "middle");

    // One selection in a plain list box, any number in an extended one; the
    // program's choice raises no notification.
    open.dialog.hits.clear();
    single.SelectRow(1, true);
    // In the single list the second choice replaces the first.
    single.SelectRow(0, true);
    EXPECT_TRUE(single.IsRowSelected(0));
    EXPECT_FALSE(single.IsRowSelected(1));
    single.SelectRow(0, false);
    EXPECT_FALSE(single.IsRowSelected(0));
    EXPECT_TRUE(open.dialog.hits.empty());
    for (const char* text : {"a", "b", "c"}) multiple.AddRow(text);
    multiple.SelectRow(0, true);
    multiple.SelectRow(2, true);
    EXPECT_TRUE(multiple.IsRowSelected(0));
    EXPECT_TRUE(multiple.IsRowSelected(2));
    EXPECT_EQ(multiple.GetFirstSelected(), 0);

    multiple.SetMaxRows(3);
    EXPECT_EQ(multiple.AddRow("d"), kStatusSwatchelFull);
    EXPECT_EQ(multiple.InsertRow(0), kStatusSwatchelFull);
    // With three rows present, setting row 3 would append, so it is held to the same limit as
    // AddRow.
    EXPECT_EQ(multiple.SetRow(3, "d"), kStatusSwatchelFull);
    multiple.Clear();
    EXPECT_EQ(multiple.RowCount(), 0);
}

// The draw count shows when the bar painted. A value is stored each time, but unless drawing is
// forced, a rise has to be large enough against the maximum to cause a redraw.
TEST(Controls, ProgressBarRedrawsOnlyForVisibleSteps)
{
    OpenDialog open;
    TProgressBar bar;
    ASSERT_EQ(bar.Attach(&open.dialog, kBar), kStatusOk);
    bar.SetMaximum(10000);
    bar.SetValue(0, true);
    const int drawn = bar.GetDrawCount();
    bar.SetValue(10, false);
    // 10 of 10000 is just a thousandth above the 0 drawn last and is not enough.
    EXPECT_EQ(bar.GetDrawCount(), drawn);
    EXPECT_EQ(bar.GetValue(), 10u);
    bar.SetValue(11, false);
    // 11 is enough when measured from the 0 drawn last; measured from the stored 10 it would be a
    // step of just 1.
    EXPECT_EQ(bar.GetDrawCount(), drawn + 1);
    bar.SetValue(5, false);  // a fall
    EXPECT_EQ(bar.GetDrawCount(), drawn + 2);
    bar.SetValue(5, true);
    // The value is unchanged, so it is the forcing flag that causes this redraw.
    EXPECT_EQ(bar.GetDrawCount(), drawn + 3);

    GfxRect rect;
    open.dialog.GetItemRect(kBar, &rect);
    const int y = (rect.top + rect.bottom) / 2;
    bar.SetValue(10000, true);
    EXPECT_EQ(open.Pixel(rect.right - 2, y), ColorOf(kUiHighlightColor));
    bar.SetValue(5000, true);
    EXPECT_EQ(open.Pixel(rect.left + 2, y), ColorOf(kUiHighlightColor));
    EXPECT_EQ(open.Pixel(rect.right - 2, y), ColorOf(kUiDefaultDialogColor));
    // A maximum of 0 shows an empty bar; a huge value does not overflow.
    bar.SetMaximum(0);
    bar.SetValue(7, true);
    EXPECT_EQ(open.Pixel(rect.left + 2, y), ColorOf(kUiDefaultDialogColor));
    // Multiplying a value of this size by the bar's width exceeds 32 bits. The value is 15 short
    // of the maximum, so the bar must look nearly full.
    bar.SetMaximum(0xFFFFFFFFu);
    bar.SetValue(0xFFFFFFF0u, true);
    EXPECT_EQ(open.Pixel(rect.right - 3, y), ColorOf(kUiHighlightColor));

    EXPECT_EQ(TProgressBar::Step(&bar, 3), kStatusOk);
    bar.SetCancelled(true);
    EXPECT_EQ(TProgressBar::Step(&bar, 4), kStatusCancelled);
    // A cancelled step still stores its value; the returned status is what tells the caller to
    // stop.
    EXPECT_EQ(bar.GetValue(), 4u);
}

TEST(Controls, ButtonChoosesItsBitmap)
{
    OpenDialog open;
    auto* widget = open.Widget<QAbstractButton>(kOwnerButton);
    // Makes sure that the dialog built the owner-drawn class for this item before the button is
    // attached to it.
    ASSERT_NE(dynamic_cast<OwnerDrawButton*>(widget), nullptr);
    TButton button;
    ASSERT_EQ(button.Attach(&open.dialog, kOwnerButton), kStatusOk);
    // Focus needs the active window.
    QApplication::setActiveWindow(WindowWidgetOf(&open.dialog));
    ProcessEvents();
    auto shownColor = [&] {
        // The widget shows what its control painted.
        const QImage shot = widget->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    };
    {
        ButtonBitmaps bitmaps;
        // The ids stand for the normal, disabled, pushed and focused bitmap, in this order, and 0
        // leaves one out. The folder is gone after this block, so later drawing cannot go back to
        // it.
        EXPECT_EQ(button.SetBitmapIds(1, 0, 0, 0, false, false), kStatusOk);
    }
    // Only a normal bitmap: shown with and without focus, nothing disabled.
    EXPECT_EQ(button.GetDrawnBitmap(), 0);
    EXPECT_EQ(shownColor(), QColor(ButtonBitmaps::kColors[0]));
    widget->setFocus();
    button.Draw();
    // With no focused bitmap given, the normal one is drawn instead.
    EXPECT_EQ(button.GetDrawnBitmap(), 0);
    widget->setEnabled(false);
    button.Draw();
    // A missing disabled bitmap has no such substitute: -1 says that nothing was drawn, and the
    // dialog colour shows.
    EXPECT_EQ(button.GetDrawnBitmap(), -1);
    EXPECT_EQ(shownColor(), ColorOf(kUiDefaultDialogColor));
    widget->setEnabled(true);

    {
        ButtonBitmaps bitmaps;
        EXPECT_EQ(button.SetBitmaps("1", "2", "3", "4", false, false), kStatusOk);
        // One missing name is enough to fail the call, so the full set is loaded again for the
        // cases below.
        EXPECT_EQ(button.SetBitmaps("1", "2", "3", "missing", false, false), kStatusGeneralError);
        EXPECT_EQ(button.SetBitmaps("1", "2", "3", "4", false, false), kStatusOk);
    }
    // The bitmap is an index in the order of SetBitmaps: 0 normal, 1 disabled, 2 pushed, 3
    // focused. Pushed wins over focused, as the case with both set expects 2.
    struct Case {
        bool enabled, focused, pushed;
        int32_t bitmap;
    } cases[] = {
        {true, false, false, 0}, {true, true, false, 3}, {true, true, true, 2},
        {true, false, true, 2},  {false, false, false, 1},
    };
    for (const Case& c : cases) {
        widget->setEnabled(c.enabled);
        if (c.focused)
            widget->setFocus();
        else
            open.Widget<QWidget>(kCombo)->setFocus();
        widget->setDown(c.pushed);
        // shownColor() grabs the widget and thereby paints it, so it has to come before
        // GetDrawnBitmap(), which then reports on the new state.
        EXPECT_EQ(shownColor(), QColor(ButtonBitmaps::kColors[c.bitmap])) << c.enabled << c.focused << c.pushed;
        EXPECT_EQ(button.GetDrawnBitmap(), c.bitmap);
    }
    widget->setDown(false);
    widget->setEnabled(true);
    open.Widget<QWidget>(kCombo)->setFocus();

    // A small bitmap sits centred at its own size; with no centring it fills
    // the button inside the inset.
    GfxRect rect;
    open.dialog.GetItemRect(kOwnerButton, &rect);
    button.Draw();
    EXPECT_EQ(open.Pixel(rect.left + 3, rect.top + 3), ColorOf(kUiDefaultDialogColor));
    {
        ButtonBitmaps bitmaps;
        // The last argument switches centring off. The point 3 pixels inside, which was
        // background, now shows the bitmap, while the one 1 pixel inside still lies in the inset.
        button.SetBitmapIds(1, 0, 0, 0, false, true);
    }
    EXPECT_EQ(open.Pixel(rect.left + 3, rect.top + 3), QColor(ButtonBitmaps::kColors[0]));
    EXPECT_EQ(open.Pixel(rect.left + 1, rect.top + 1), ColorOf(kUiDefaultDialogColor));
}

TEST(Controls, LightweightAreasPaintInChainOrder)
{
    // The attaching order below matters, as it puts the overlap after the area. Both have their
    // colours before they are attached.
    OpenDialog open;
    TLightweightControl area, overlap;
    const GfxColor red{200, 40, 40}, blue{40, 40, 200};
    area.SetColor(&red);
    overlap.SetColor(&blue);
    EXPECT_TRUE(area.IsLightweight());
    ASSERT_EQ(area.Attach(&open.dialog, kArea), kStatusOk);
    ASSERT_EQ(overlap.Attach(&open.dialog, kOverlap), kStatusOk);
    // The label lying on the area takes its colour; the one beside it not.
    EXPECT_TRUE(open.dialog.ItemHasBackColor(kAreaLabel));
    EXPECT_EQ(open.dialog.GetItemBackColor(kAreaLabel), red);
    EXPECT_FALSE(open.dialog.ItemHasBackColor(kBeside));
    // The colour is handed to the label on the area, not recorded for the area's own item. The
    // area itself reports the dialog's colour as its background.
    EXPECT_FALSE(open.dialog.ItemHasBackColor(kArea));
    EXPECT_EQ(area.GetBackColor(), kUiDefaultDialogColor);

    WindowWidgetOf(&open.dialog)->repaint();
    ProcessEvents();
    GfxRect a, b;
    open.dialog.GetItemRect(kArea, &a);
    open.dialog.GetItemRect(kOverlap, &b);
    // This corner lies in the area but outside the overlap, and so shows the area's own colour.
    EXPECT_EQ(open.Pixel(a.left + 2, a.bottom - 2), ColorOf(red));
    // Where the two overlap, the control collected later stays on top.
    EXPECT_EQ(open.Pixel(b.left + 2, a.bottom - 2), ColorOf(blue));
    // The grab paints the window once more, and the order has to hold there as well as in the
    // pixels read through Gfx.
    const QImage shot = WindowWidgetOf(&open.dialog)->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(b.left + 2, a.bottom - 2)), ColorOf(blue));

    // Hidden, the area keeps its rectangle aside and paints nothing.
    area.SetVisible(false);
    GfxRect hidden;
    open.dialog.GetItemRect(kArea, &hidden);
    EXPECT_EQ(hidden, GfxRect{});
    area.SetVisible(true);
    GfxRect back;
    open.dialog.GetItemRect(kArea, &back);
    EXPECT_EQ(back, a);
}

TEST(Controls, PictureFromResources)
{
    OpenDialog open;
    TSysPictureCntrl picture;
    ASSERT_EQ(picture.Attach(&open.dialog, kPicture), kStatusOk);
    EXPECT_EQ(picture.GetBitmap(), nullptr);
    const QPoint centre = open.Centre(kPicture);
    {
        ButtonBitmaps bitmaps;
        EXPECT_EQ(picture.LoadResource(3), kStatusOk);
        ASSERT_NE(picture.GetBitmap(), nullptr);
        // A failing load keeps the old picture.
        EXPECT_EQ(picture.LoadFile("missing"), kStatusGeneralError);
    }
    // Read without a repaint by the test and after the library is gone. Resource 3 is the third
    // colour, index 2.
    EXPECT_EQ(open.Pixel(centre.x(), centre.y()), QColor(ButtonBitmaps::kColors[2]));
    GfxRect rect;
    open.dialog.GetItemRect(kPicture, &rect);
    // Fitted to the item.
    EXPECT_EQ(picture.GetBitmap()->image.size(), QSize(rect.right - rect.left, rect.bottom - rect.top));
    {
        ButtonBitmaps bitmaps;
        // LoadFile takes the name of a bitmap among the resources, here the fourth one.
        EXPECT_EQ(picture.LoadFile("4"), kStatusOk);
    }
    WindowWidgetOf(&open.dialog)->repaint();
    EXPECT_EQ(open.Pixel(centre.x(), centre.y()), QColor(ButtonBitmaps::kColors[3]));
}

// A picture file shown through the image readers: a PNG of 6 x 4 pixels
// stretched into the item; a missing file keeps it.
TEST(Controls, PictureFromAnImageFile)
{
    OpenDialog open;
    TDisplayDataPictureCntrl picture;
    ASSERT_EQ(picture.Attach(&open.dialog, kPicture), kStatusOk);
    TempFolder folder;
    QImage image(6, 4, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(folder.File("green.png")), "PNG"));
    FileSpec file;
    ASSERT_EQ(PathSet(&file, folder.File("green.png")), kStatusOk);
    EXPECT_EQ(picture.LoadImageData(nullptr), kStatusIllegalArgument);
    ASSERT_EQ(picture.LoadImageData(&file), kStatusOk);
    ASSERT_NE(picture.GetBitmap(), nullptr);
    // The picture stays at its own size here and is stretched when painted, whereas the picture
    // from the resources was fitted to the item on loading.
    EXPECT_EQ(picture.GetBitmap()->image.size(), QSize(6, 4));
    FileSpec missing;
    ASSERT_EQ(PathSet(&missing, folder.File("none.png")), kStatusOk);
    // Which error comes back is left open; what matters is that the old picture stays.
    EXPECT_NE(picture.LoadImageData(&missing), kStatusOk);
    EXPECT_EQ(picture.GetBitmap()->image.size(), QSize(6, 4));
    WindowWidgetOf(&open.dialog)->repaint();
    const QPoint centre = open.Centre(kPicture);
    EXPECT_EQ(open.Pixel(centre.x(), centre.y()), QColor(10, 200, 30));
}

TEST(Controls, DialogPassesScrollAndMouseToControls)
{
    OpenDialog open;
    RecordingControl control;
    ASSERT_EQ(control.Attach(&open.dialog, kSlider), kStatusOk);
    open.dialog.hits.clear();
    open.Widget<QSlider>(kSlider)->setValue(40);
    // One change of the slider must reach both sides once: the control as a horizontal scroll
    // message, the dialog as a hit on the item.
    ASSERT_EQ(control.scrolls.size(), 1u);
    EXPECT_EQ(control.scrolls[0], kWmHScroll);
    ASSERT_EQ(open.dialog.hits.size(), 1u);
    EXPECT_EQ(open.dialog.hits[0].item, kSlider);

    open.dialog.SetMouseEvents(true);
    QTest::mousePress(WindowWidgetOf(&open.dialog), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(WindowWidgetOf(&open.dialog), Qt::LeftButton, {}, QPoint(3, 3));
    // The release must not count as a second press.
    EXPECT_EQ(control.mouseDowns, 1);
}

// Compares the window with a stored picture, allowing no differing pixel. Any change to the texts,
// widths, values or colours set here needs a new stored picture.
TEST(Controls, LookAsStored)
{
    OpenDialog open;
    QWidget* window = WindowWidgetOf(&open.dialog);
    if (window->devicePixelRatioF() != 1.0) GTEST_SKIP() << "the stored screenshot is at scale 1";
    TChooser chooser;
    chooser.Attach(&open.dialog, kCombo);
    chooser.AddItem("First");
    chooser.SetSelection(1);
    TMCListBox view;
    view.Attach(&open.dialog, kView);
    const int32_t widths[] = {40, 30, 30};
    const char* const titles[] = {"Name", "L", "a"};
    view.SetColumns(3, widths, titles);
    view.AddRow("Paper\t95\t0");
    view.AddRow("Black\t12\t1");
    view.SelectRow(0, true);
    TListBox list;
    list.Attach(&open.dialog, kList);
    list.AddRow("one");
    list.AddRow("two");
    TProgressBar bar;
    bar.Attach(&open.dialog, kBar);
    bar.SetMaximum(100);
    bar.SetValue(40, true);
    TLightweightControl area;
    const GfxColor sand{230, 200, 160};
    area.SetColor(&sand);
    area.Attach(&open.dialog, kArea);
    window->repaint();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, VANTARIS_SOURCE_DIR "/tests/ui/data/902.png"), 0);
}

TEST(Controls, PaintingAsksForNoFurtherPaint)
{
    // Controls draw into the backing image while the window paints; that
    // must not schedule the next paint, or the window repaints for ever.
    struct CountingDialog : RecordingDialog {
        CountingDialog() : RecordingDialog(902) {}
        StatusCode OnPaint(TKelEvent* event) override
        {
            ++paints;
            // Goes straight to TDialog, so the real painting still takes place after the count.
            return TDialog::OnPaint(event);
        }
        int paints = 0;
    } dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    TLightweightControl area;
    TProgressBar bar;
    TButton button;
    area.Attach(&dialog, kArea);
    bar.Attach(&dialog, kBar);
    button.Attach(&dialog, kOwnerButton);
    {
        ButtonBitmaps bitmaps;
        // The button gets its bitmap so that it has something to paint; without one, a part of the
        // painting would go untested.
        button.SetBitmapIds(1, 0, 0, 0, false, false);
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Paints caused by opening and attaching may all come in the first 300 ms. From then on
    // nothing changes in the dialog, so a higher count after the second wait means that painting
    // called for more painting.
    const int settled = dialog.paints;
    waited.restart();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(dialog.paints, settled);
    dialog.Close();
    ProcessEvents();
}

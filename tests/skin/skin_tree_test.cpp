// The live element tree: clicks, lists, scrolling and the trace, driven directly
// with mouse positions; and the shipped layout's geometry.
#include "skin_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "skin_model.h"
#include "skin_text.h"
#include "test_env.h"

using namespace skin;

namespace {

// Reads the whole file as raw bytes through the stream buffer; if the file cannot be opened
// nothing is copied and the result is an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The style half handed to LoadSkinDoc with every layout in this file: one default font and one
// named colour.
const char kSkn[] =
    "font default \"WenQuanYi Micro Hei\" 13\n"
    "color ink #202020\n";

// A title line with a close button, a button with a label inside, a checkbox, a
// text that is not clickable, and a list 100 pixels high with 20-pixel items.
const char kDui[] =
    "window W {\n"
    "    size 300 200\n"
    "    panel Title {\n"
    "        rect 0 0 300 30\n"
    "        drag\n"
    "        button Close {\n"
    "            rect 270 0 30 30\n"
    "        }\n"
    "    }\n"
    "    button Go {\n"
    "        rect 10 40 80 30\n"
    "        text L {\n"
    "            rect 5 5 40 20\n"
    "        }\n"
    "    }\n"
    "    check Box {\n"
    "        rect 100 40 80 30\n"
    "    }\n"
    "    text Plain {\n"
    "        rect 190 40 80 30\n"
    "    }\n"
    "    list Items {\n"
    "        rect 10 80 200 100\n"
    "    }\n"
    "    template Row {\n"
    "        rect 0 0 200 20\n"
    "        text {\n"
    "            rect 4 0 150 20\n"
    "        }\n"
    "        text Mark {\n"
    "            rect 160 0 20 20\n"
    "            text \"!\"\n"
    "        }\n"
    "    }\n"
    "}\n";

// Each test gets a fresh tree built from kDui's only window, writing its trace to a scratch file
// that TraceText reads back, and drawing element ids from ids_.
class SkinTreeTest : public ::testing::Test {
protected:
    // The trace and the id source must exist before the tree is built, because the tree is given
    // the trace pointer and the id source.
    void SetUp() override {
        auto doc = std::make_shared<SkinDoc>();
        std::string error;
        // ASSERT inside SetUp ends the test at once on a load failure and prints the loader's
        // message.
        ASSERT_TRUE(LoadSkinDoc(kDui, kSkn, *doc, error)) << error;
        tracePath_ = testenv::ScratchDir("skin_tree") + "/trace.txt";
        trace_ = std::make_unique<Trace>(tracePath_);
        tree_ = std::make_unique<SkinTree>(doc, doc->windows[0], trace_.get(), ids_);
    }

    // Searches the whole tree below the root, since the last argument is true. A name that is not
    // found is reported as a failure that shows the name.
    Element& Named(const char* name) {
        Element* e = tree_->Find(tree_->Root(), name, true);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }

    Element* Click(int x, int y) { return ClickFromTo(x, y, x, y); }
    // The first move sets the hover before the press, as a real pointer would. MouseUp returns the
    // clicked element or null, and its redraw flag is ignored here.
    Element* ClickFromTo(int x0, int y0, int x1, int y1) {
        tree_->MouseMove(x0, y0);
        tree_->MouseDown(x0, y0);
        tree_->MouseMove(x1, y1);
        bool redraw = false;
        return tree_->MouseUp(x1, y1, redraw);
    }

    // Every row copies the Row template and gets the same text prefix plus its index. EndUpdate
    // closes the batch and is traced with the item count.
    void Fill(Element& list, int n) {
        tree_->SetItemTemplate(list, Named("Row"));
        for (int i = 0; i < n; ++i) {
            tree_->InsertItem(list, i, Utf8ToUtf16(u8"权限 " + std::to_string(i)), true);
        }
        tree_->EndUpdate(list);
    }

    // Re-reads the file on every call, so it sees every line traced so far.
    std::string TraceText() const { return ReadFile(tracePath_); }

    // Members are destroyed in reverse order, so tree_, declared last, goes first while trace_ and
    // ids_ are still alive.
    std::string tracePath_;
    std::unique_ptr<Trace> trace_;
    IdSource ids_;
    std::unique_ptr<SkinTree> tree_;
};

}  // namespace

// Go covers x 10..90 and y 40..70, so (20,50) lies on it. (30,50) lies on its label L at 15..55,
// 45..65. (120,50) is on Box, (250,150) is right of the list's 10..210 and so on no control,
// (200,50) is on Plain, and (280,10) is on Close at 270..300 inside the title.
TEST_F(SkinTreeTest, Click_OnlyWhenPressedAndReleasedOnTheSameEnabledShownControl) {
    Element& go = Named("Go");
    EXPECT_EQ(Click(20, 50), &go);
    EXPECT_EQ(Click(30, 50), &go) << "a label inside a button clicks the button";
    EXPECT_EQ(ClickFromTo(20, 50, 120, 50), nullptr) << "released on another control";
    EXPECT_EQ(ClickFromTo(20, 50, 250, 150), nullptr) << "released outside";
    EXPECT_EQ(Click(200, 50), nullptr) << "a text that is not clickable";
    EXPECT_EQ(Click(280, 10), &Named("Close")) << "a button inside the title line";

    // Disabling reports kDisabled and stops clicks, and so does hiding. A disabled panel also
    // stops clicks on a button inside it.
    tree_->SetEnabled(go, false);
    EXPECT_EQ(Click(20, 50), nullptr);
    EXPECT_EQ(tree_->StateOf(go), kDisabled);
    tree_->SetEnabled(go, true);
    tree_->SetVisible(go, false);
    EXPECT_EQ(Click(20, 50), nullptr);
    tree_->SetVisible(go, true);
    tree_->SetEnabled(Named("Title"), false);
    EXPECT_EQ(Click(280, 10), nullptr) << "a control inside a disabled panel";
}

TEST_F(SkinTreeTest, States_FollowThePointer) {
    Element& go = Named("Go");
    tree_->MouseMove(20, 50);
    EXPECT_EQ(tree_->StateOf(go), kHover);
    EXPECT_EQ(tree_->StateOf(Named("L")), kHover) << "a part takes its control's state";
    tree_->MouseDown(20, 50);
    EXPECT_EQ(tree_->StateOf(go), kPressed);
    // While the button is still held, moving off it shows kNormal rather than kPressed; coming
    // back shows kHover.
    tree_->MouseMove(250, 150);
    EXPECT_EQ(tree_->StateOf(go), kNormal) << "pressed but pointer away";
    EXPECT_TRUE(tree_->CaptureLost());
    tree_->MouseMove(20, 50);
    EXPECT_EQ(tree_->StateOf(go), kHover);
    EXPECT_TRUE(tree_->MouseLeave());
    EXPECT_EQ(tree_->StateOf(go), kNormal);
}

// The two trace lines follow each other in this order, so the box's value changed during each
// MouseUp, before the click was returned.
TEST_F(SkinTreeTest, Checkbox_TogglesBeforeItIsReported) {
    Element& box = Named("Box");
    EXPECT_EQ(Click(120, 50), &box);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(Click(120, 50), &box);
    EXPECT_FALSE(box.checked);
    EXPECT_NE(TraceText().find("Box\tSetChecked\t1\nBox\tSetChecked\t0\n"), std::string::npos);
}

// Title is the panel marked drag at 0..300, 0..30. Its Close button at x 270..300 is cut out of
// the drag area, and y 50 lies below the panel.
TEST_F(SkinTreeTest, DragArea_IsTheTitleLineOutsideItsButtons) {
    EXPECT_TRUE(tree_->InDragArea(100, 10));
    EXPECT_FALSE(tree_->InDragArea(280, 10));
    EXPECT_FALSE(tree_->InDragArea(100, 50));
}

// Clamped positions in order: b at 0 gives [b], a at 0 gives [a,b], 99 becomes 2 for [a,b,c], and
// -5 becomes 0 for ["",a,b,c]. Row i's text sits at x = 10 (list) + 4 (template text) = 14, y = 80
// + 20·i.
TEST_F(SkinTreeTest, List_ItemsCopyTheTemplateAtTheirPositions) {
    Element& list = Named("Items");
    Element& row = Named("Row");
    // Child 1 is Mark; its text is changed before SetItemTemplate, and every copy below shows "?"
    // instead of "!".
    tree_->SetText(*SkinTree::Child(row, 1), u"?");  // the template's current state is copied
    tree_->SetItemTemplate(list, row);
    EXPECT_EQ(tree_->InsertItem(list, 0, u"b", true), 0);
    EXPECT_EQ(tree_->InsertItem(list, 0, u"a", true), 0);
    EXPECT_EQ(tree_->InsertItem(list, 99, u"c", true), 2) << "clamped to the end";
    EXPECT_EQ(tree_->InsertItem(list, -5, u"", true), 0) << "clamped to the start";
    ASSERT_EQ(list.items.size(), 4u);
    const char16_t* expected[] = {u"", u"a", u"b", u"c"};
    for (int i = 0; i < 4; ++i) {
        Element* item = tree_->ListItem(list, i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(SkinTree::Child(*item, 0)->text, expected[i]);
        EXPECT_EQ(SkinTree::Child(*item, 1)->text, u"?");
        const Rect r = tree_->Absolute(*SkinTree::Child(*item, 0));
        EXPECT_EQ(r.y, 80 + 20 * i);
        EXPECT_EQ(r.x, 14);
    }
    EXPECT_EQ(tree_->ListItem(list, 4), nullptr);
    EXPECT_EQ(tree_->ListItem(list, -1), nullptr);
    // The template has two children, so index 2 gives null rather than failing.
    EXPECT_EQ(SkinTree::Child(*tree_->ListItem(list, 0), 2), nullptr);
    // An unnamed child is traced as list name, item index and child index; a named child keeps its
    // own name.
    EXPECT_EQ(tree_->TraceName(*SkinTree::Child(*tree_->ListItem(list, 2), 0)), "Items[2].0");
    EXPECT_EQ(tree_->TraceName(*SkinTree::Child(*tree_->ListItem(list, 2), 1)), "Mark");
}

// With no template, each item gets one text child holding the inserted text. Inserting into a
// control that is not a list returns -1.
TEST_F(SkinTreeTest, List_WithoutTemplateGetsPlainTextItems) {
    Element& list = Named("Items");
    EXPECT_EQ(tree_->InsertItem(list, 0, u"plain", true), 0);
    Element* line = SkinTree::Child(*tree_->ListItem(list, 0), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, u"plain");
    EXPECT_EQ(tree_->InsertItem(Named("Go"), 0, u"x", true), -1) << "not a list";
}

// The list starts at y 80 with 20-pixel rows, so y 110 presses row 1 (100..120). ClearItems
// forgets that row although it is pressed, and refilling gives new ids. The later MouseUp and
// MouseMove therefore meet no element and click nothing.
TEST_F(SkinTreeTest, ClearItems_ForgetsTheItemsEvenUnderThePointer) {
    Element& list = Named("Items");
    Fill(list, 3);
    const std::uint32_t item = tree_->ListItem(list, 1)->id;
    const std::uint32_t line = SkinTree::Child(*tree_->ListItem(list, 1), 0)->id;
    tree_->MouseMove(20, 110);
    tree_->MouseDown(20, 110);
    EXPECT_NE(tree_->Lookup(line), nullptr);
    tree_->ClearItems(list);
    EXPECT_EQ(list.items.size(), 0u);
    EXPECT_EQ(tree_->Lookup(item), nullptr);
    EXPECT_EQ(tree_->Lookup(line), nullptr);
    Fill(list, 3);
    EXPECT_EQ(tree_->Lookup(line), nullptr) << "ids are never given twice";
    bool redraw;
    EXPECT_EQ(tree_->MouseUp(20, 110, redraw), nullptr);
    tree_->MouseMove(25, 115);
}

TEST_F(SkinTreeTest, List_Of50ItemsScrollsByWheelThumbAndTrack) {
    Element& list = Named("Items");
    Fill(list, 50);
    // Fifty rows of 20 pixels in a 100-pixel list: 1000 - 100 = 900 pixels of scroll.
    EXPECT_EQ(tree_->MaxScroll(list), 50 * 20 - 100);
    Element* last = SkinTree::Child(*tree_->ListItem(list, 49), 0);
    EXPECT_EQ(tree_->Absolute(*last).y, 80 + 49 * 20);

    // A wheel delta of -120 is one notch down. At 3 rows of 20 pixels per notch, the scroll moves
    // by 60.
    EXPECT_TRUE(tree_->Wheel(50, 100, -120));  // one notch down: three rows
    EXPECT_EQ(list.scroll, 60);
    // y 20 is inside the title line, so the list does not take the wheel.
    EXPECT_FALSE(tree_->Wheel(50, 20, -120)) << "not over the list";
    // +240 would give 60 - 120 = -60, which is clamped to 0. At the top, another notch up changes
    // nothing and Wheel returns false.
    EXPECT_TRUE(tree_->Wheel(50, 100, 240));
    EXPECT_EQ(list.scroll, 0) << "clamped at the top";
    EXPECT_FALSE(tree_->Wheel(50, 100, 120));
    // Forty notches ask for 2400 pixels and stop at 900. The last row then sits at 80 + 980 - 900
    // = 160, which is 80 + 100 - 20.
    for (int i = 0; i < 40; ++i) tree_->Wheel(50, 100, -120);
    EXPECT_EQ(list.scroll, 900) << "clamped at the bottom";
    EXPECT_EQ(tree_->Absolute(*last).y, 80 + 100 - 20) << "the last item ends the list";

    // Drag the thumb back to the top, then page down with a press on the track.
    Rect thumb;
    // At full scroll the thumb ends 2 pixels above the list's bottom edge at 180. A drag of 200
    // pixels up is more than the track, so the scroll stops at 0.
    ASSERT_TRUE(tree_->ThumbRect(list, thumb));
    EXPECT_EQ(thumb.y + thumb.h, 80 + 100 - 2);
    tree_->MouseDown(thumb.x + 2, thumb.y + 2);
    tree_->MouseMove(thumb.x + 2, thumb.y + 2 - 200);
    bool redraw;
    EXPECT_EQ(tree_->MouseUp(thumb.x + 2, thumb.y - 198, redraw), nullptr);
    EXPECT_EQ(list.scroll, 0);
    ASSERT_TRUE(tree_->ThumbRect(list, thumb));
    // With the thumb at the top, a press on the track below it at y 170 scrolls down one list
    // height, 100 pixels.
    tree_->MouseDown(thumb.x + 2, 170);
    EXPECT_EQ(list.scroll, 100);

    // Emptying the list resets the scroll, and with nothing to scroll there is no thumb.
    tree_->ClearItems(list);
    EXPECT_EQ(list.scroll, 0);
    EXPECT_FALSE(tree_->ThumbRect(list, thumb));
}

// Each change writes one line: name, tab, operation, tab, value. Tabs, newlines and backslashes in
// a value become \t, \n and \\. L's Rect is the window position 10+5, 40+5 with its own size
// 40x20. An image is traced as width x height, or none for null. Rows are traced under their item
// names.
TEST_F(SkinTreeTest, Trace_OneLinePerChangeWithEscapedFields) {
    Element& plain = Named("Plain");
    tree_->SetText(plain, u"Appium Settings");
    tree_->SetText(plain, u"a\tb\nc\\");
    tree_->SetEnabled(Named("Go"), true);
    tree_->SetVisible(plain, false);
    tree_->NoteRect(Named("L"));
    auto image = std::make_shared<PixelImage>();
    image->w = image->h = 56;
    tree_->SetImage(plain, image);
    tree_->SetImage(plain, nullptr);
    Element& list = Named("Items");
    Fill(list, 2);
    tree_->ClearItems(list);
    EXPECT_EQ(TraceText(),
              "Plain\tSetText\tAppium Settings\n"
              "Plain\tSetText\ta\\tb\\nc\\\\\n"
              "Go\tSetEnabled\t1\n"
              "Plain\tSetVisible\t0\n"
              "L\tRect\t15,45,40,20\n"
              "Plain\tSetImage\t56x56\n"
              "Plain\tSetImage\tnone\n"
              "Items\tSetItemTemplate\tRow\n"
              "Items\tInsertItem\t0\n"
              u8"Items[0].0\tSetText\t权限 0\n"
              "Items\tInsertItem\t1\n"
              u8"Items[1].0\tSetText\t权限 1\n"
              "Items\tEndUpdate\t2\n"
              "Items\tClearItems\t\n");
}

// The tree also works without a trace (null). The popup's single item comes from the layout and
// AddMenuItem appends a second. Removing position 5 of 2 changes nothing, and removing position 0
// leaves the added item with id 0.
TEST_F(SkinTreeTest, Popup_ItemsAddAndRemoveByPosition) {
    auto doc = std::make_shared<SkinDoc>();
    std::string error;
    ASSERT_TRUE(LoadSkinDoc(
        "window P {\n    size 10 10\n    popup M {\n        item 7 \"seven\"\n    }\n}\n", kSkn,
        *doc, error))
        << error;
    IdSource ids;
    SkinTree tree(doc, doc->windows[0], nullptr, ids);
    Element& menu = *tree.Find(tree.Root(), "M", false);
    ASSERT_EQ(menu.menu.size(), 1u);
    EXPECT_EQ(menu.menu[0].text, u"seven");
    tree.AddMenuItem(menu, MenuItem{0, u"Pixel 7", false, false});
    tree.RemoveMenuItem(menu, 5);  // no such position: nothing
    ASSERT_EQ(menu.menu.size(), 2u);
    tree.RemoveMenuItem(menu, 0);
    ASSERT_EQ(menu.menu.size(), 1u);
    EXPECT_EQ(menu.menu[0].id, 0);
    EXPECT_EQ(tree.ClickableAt(5, 5), nullptr) << "a popup is never hit in its window";
}

// Loads the shipped layout and style files and checks every window they define, with one id source
// shared by all the trees.
TEST(SkinLayout, ShippedControls_LieInsideTheirWindowAndDoNotOverlap) {
    auto doc = std::make_shared<SkinDoc>();
    std::string error;
    ASSERT_TRUE(LoadSkinDoc(ReadFile(testenv::SourcePath("skin/files/quomApkInstaller.dui")),
                            ReadFile(testenv::SourcePath("skin/files/quomApkInstaller.skn")), *doc,
                            error))
        << error;
    IdSource ids;
    for (const ElementDef& window : doc->windows) {
        SkinTree tree(doc, window, nullptr, ids);
        // Every clickable control: inside the window, and the only one under its centre
        // (the APK icon lies on its own picture area on purpose: both open the file dialog).
        std::vector<Element*> clickable;
        // Walks the tree depth-first with an explicit stack and collects every clickable element
        // at any depth.
        std::vector<Element*> stack{&tree.Root()};
        while (!stack.empty()) {
            Element* e = stack.back();
            stack.pop_back();
            for (auto& c : e->children) stack.push_back(c.get());
            if (e->Clickable()) clickable.push_back(e);
        }
        for (Element* e : clickable) {
            const Rect r = tree.Absolute(*e);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= window.rect.w &&
                        r.y + r.h <= window.rect.h)
                << e->def->name;
            // Made visible after the bounds check, so that the centre test below can also hit
            // controls the layout starts hidden.
            e->visible = true;
        }
        for (Element* e : clickable) {
            const Rect r = tree.Absolute(*e);
            // Integer halving: a control 81 pixels wide is probed at x + 40.
            Element* hit = tree.ClickableAt(r.x + r.w / 2, r.y + r.h / 2);
            if (e->def->name == "Sta_apkIcon") continue;
            EXPECT_EQ(hit, e) << e->def->name << " is covered by "
                              << (hit ? hit->def->name : std::string("nothing"));
        }
    }
}

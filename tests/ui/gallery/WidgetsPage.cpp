/*
 * Lays out a sample of the toolkit's widgets with fixed values, so that their looks and behaviour
 * can be tried by hand. The constructor fills the data behind the list and the tree, and Create
 * then builds the controls, gives them their values and connects them to that data. The status
 * line watches several controls through tooltip notifiers and also shows which answer an alert
 * gave. Two buttons call ShowAlert and ShowPopup through delegates that the page holds.
 */
#include "WidgetsPage.h"

#include "ui/ColorTable.h"
#include "ui/Popup.h"

using namespace Zorvanta;

namespace kvgallery {

long WidgetsPage::Rows::NumberOfRows(ListView*) { return static_cast<long>(texts.size()); }

// Column 0 gives the text and any other column the row number counted from zero, so row 2 reads
// "Bossa nova" and then "2". The range check comes first because the vector is indexed unchecked;
// a row outside it gives an empty String.
String WidgetsPage::Rows::TextAt(ListView*, long row, int column)
{
    if (row < 0 || row >= static_cast<long>(texts.size()))
        return String();
    return column == 0 ? String(texts[static_cast<std::size_t>(row)].c_str()) : String::NewWithFormat("%ld", row);
}

WidgetsPage::Node* WidgetsPage::Styles::Add(const char* name, Node* parent)
{
    // Nodes point at one another, and the tree is handed the same pointers as its items. A deque
    // keeps its elements in place when it grows at the end, so these addresses stay valid; a
    // vector could move them.
    nodes.push_back(Node {name, {}});
    parent->children.push_back(&nodes.back());
    return &nodes.back();
}

// A null item stands for the root, by way of Of, so with the styles added in the constructor it
// has 3 children: Folk, Rock and Latin.
int WidgetsPage::Styles::NumberOfChildren(TreeView*, void* item)
{
    return static_cast<int>(Of(item)->children.size());
}

void* WidgetsPage::Styles::ChildAt(TreeView*, void* item, int index)
{
    // The index must be below the count that NumberOfChildren gives for the same item; at() throws
    // std::out_of_range otherwise.
    return Of(item)->children.at(static_cast<std::size_t>(index));
}

String WidgetsPage::Styles::TextAt(TreeView*, void* item, int) { return String(Of(item)->name.c_str()); }

WidgetsPage::WidgetsPage()
    : mOpenAlert(MemberDelegate(this, &WidgetsPage::ShowAlert)), mOpenPopup(MemberDelegate(this, &WidgetsPage::ShowPopup))
{
    // The texts that end in a tab and a 1 are the heading rows, here "Folk" and "Rock"; the others
    // are plain rows.
    mRows.texts = {"Folk\t1", "Travis picking", "Bossa nova", "Rock\t1", "Power chords", "Eighth strum", "Palm mute",
        "Reggae skank", "Shuffle", "Waltz"};
    // A parent has to be added before its children, since Add links the new node into the parent
    // it is given. This makes a tree three levels deep: Folk, Strums, Down-up.
    Node* folk = mStyles.Add("Folk", &mStyles.root);
    Node* strums = mStyles.Add("Strums", folk);
    mStyles.Add("Down-up", strums);
    mStyles.Add("Calypso", strums);
    mStyles.Add("Picking", folk);
    Node* rock = mStyles.Add("Rock", &mStyles.root);
    mStyles.Add("Power", rock);
    mStyles.Add("Latin", &mStyles.root);
}

WidgetsPage::~WidgetsPage()
{
    // The notifiers go before the controls they watch.
    mStatus.RemoveAllTooltipNotifiers();
    // Called here, while the member controls and the data they show still exist; the members are
    // destroyed only after this body has run.
    Destroy();
}

void WidgetsPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);

    mButtons.Create(this, Rect(0, 0, 290, 96));
    mPush.Create(&mButtons, Rect(8, 8, 70, 22));
    mPush.setText("Push");
    mTabOff.Create(&mButtons, Rect(84, 8, 60, 22));
    mTabOn.Create(&mButtons, Rect(148, 8, 60, 22));
    mTabOn.setSelected(true);
    mLampOff.Create(&mButtons, Rect(8, 38, 80, 14));
    mLampOn.Create(&mButtons, Rect(96, 38, 90, 14));
    mLampOn.setSelected(true);
    mLight.Create(&mButtons, Rect(200, 39, 12, 12));
    mLightOn.Create(&mButtons, Rect(216, 39, 12, 12));
    mLightOn.setSelected(true);
    mAlertButton.Create(&mButtons, Rect(8, 64, 80, 22));
    mAlertButton.setText("Alert...");
    mAlertButton.AddCommandListener(mOpenAlert);
    mPopupButton.Create(&mButtons, Rect(96, 64, 80, 22));
    mPopupButton.setText("Pop-up...");
    mPopupButton.AddCommandListener(mOpenPopup);

    mNumber.Create(this, Rect(300, 0, 70, 20));
    // The range is set before the value here and on the controls below, so the value is set
    // against the range it belongs to.
    mNumber.SetRange(0, 500);
    mNumber.SetValue(120);
    mNumber.SetUnits("ms");
    mNote.Create(this, Rect(380, 0, 60, 20));
    mNote.SetRange(0, 127);
    mNote.SetValue(60);
    mHSlider.Create(this, Rect(300, 30, 150, 20));
    mHSlider.SetRange(0, 100);
    mHSlider.SetValue(35);
    mLines.Create(this, Rect(300, 58, 150, 20));
    mLines.SetRange(0, 100);
    mLines.SetDefaultValue(50);
    mLines.SetValue(70);
    mVSlider.Create(this, Rect(460, 0, 22, 96));
    mVSlider.SetRange(0, 100);
    mVSlider.SetValue(60);
    mLabel.Create(this, Rect(490, 0, 118, 20));
    mLabel.SetText("Embossed").SetTextColor(colorTable.get_color(10)).SetEmbossedColor(colorTable.get_color(14));
    // F# minor at the second position, and a user's C major over E at the third.
    mSharpChord.Create(this, Rect(490, 26, 118, 34));
    mSharpChord.SetChord(Kord(6, 36, -1, 2, 1, 0), false);
    mSharpChord.SetTextColor(colorTable.get_color(10));
    mSlashChord.Create(this, Rect(490, 62, 118, 34));
    mSlashChord.SetChord(Kord(0, 0, 4, 3, 0, 0), true);
    mSlashChord.SetTextColor(colorTable.get_color(10));

    mCombo.Create(this, Rect(0, 106, 140, 20));
    addStepsFrom12to8th(&mCombo);
    mCombo.SetSelection(13);
    mCombo.ShowBorder(true);
    mGlassCombo.Create(this, Rect(150, 106, 140, 20));
    addPositions(&mGlassCombo);
    mGlassCombo.SetSelection(4);
    mEditCombo.Create(this, Rect(300, 106, 150, 20));
    mEditCombo.AddStrings("Capo 1", "Capo 2", static_cast<const char*>(nullptr));
    mEditCombo.setDefaultText("Type a name");

    mList.Create(this, Rect(0, 136, 290, 150));
    // The list and the tree keep reading from these sources. mRows and mStyles are declared before
    // the controls, so they are destroyed after them.
    mList.SetDataSource(&mRows);
    mList.SelectItem(2);
    mTree.Create(this, Rect(300, 136, 200, 150));
    mTree.SetDataSource(&mStyles);
    // Items are known by their Node address, so this is the same pointer that ChildAt returns for
    // Folk, and the tree starts with Folk open.
    mTree.ExpandItem(mStyles.root.children[0]);

    mStatus.Create(this, Rect(0, 296, 608, 20));
    mStatus.SetBorder(true);
    mStatus.SetBorderColor(colorTable.get_color(3));
    // The notifiers are given the addresses of member controls, which is why the destructor
    // removes them before anything else.
    mStatus.AddTooltipNotifier(new NotifyingRangeControl(&mNumber, String("Delay"), &mNumber, String("ms"), 1));
    mStatus.AddTooltipNotifier(mNote.CreateTooltip(String("Root")));
    mStatus.AddTooltipNotifier(new RangeControlTooltip(&mHSlider, String("Mix"), &mHSlider, nullptr));
    mStatus.AddTooltipNotifier(new ToggleNotifier(&mTabOn, String("Song page")));
    mStatus.AddTooltipNotifier(mGlassCombo.CreateTooltip("Position"));
    mStatus.SetText("Hover a control to read it here");
}

void WidgetsPage::ShowAlert(Pane*)
{
    // No member keeps the alert: it is set to be deleted when it is destroyed, so it must come
    // from new. The answer arrives in OnAlertResult, which only writes it to the status line; the
    // list keeps its rows whichever button is pressed.
    auto* alert = new AlertPopupPane("Delete pattern?", "\"Bossa nova\" will be removed\nfrom the library.", 0);
    alert->SetWillBeDeletedOnDestroy(true);
    alert->SetButtons(MemberDelegate(this, &WidgetsPage::OnAlertResult).get(), {String("Delete"), String("Keep")});
    alert->ShowAlert(this, 240, 110);
}

void WidgetsPage::OnAlertResult(int result)
{
    mStatus.SetTextWithTimeout(String::NewWithFormat("The alert answered %d", result), 2000);
}

void WidgetsPage::ShowPopup(Pane*)
{
    // Like the alert, the pop-up is deleted by its own destruction, and a click on the button
    // makes a new one. The label has the pop-up's full size, 220 by 70.
    auto* popup = new PopupPane;
    popup->SetWillBeDeletedOnDestroy(true);
    popup->Create(this, Rect(320, 20, 220, 70));
    auto* text = new ATextLabel;
    popup->AddSubpane(text, Rect(0, 0, 220, 70));
    text->SetText("A pop-up: click outside to close");
}

} // namespace kvgallery

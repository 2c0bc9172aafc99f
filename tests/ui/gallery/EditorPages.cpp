/*
 * Builds four gallery pages: widgets in their various states, library views, song views and pop-up
 * forms. Each builder asks NewPage for a titled page that already belongs to the caller's list,
 * then adds to it through Put for single widgets, Place for built views and PlaceForm for forms on
 * a coloured face. The page takes ownership of whatever it is handed and frees it in its
 * destructor. Built views placed directly also get sample texts and selections, since no
 * controller is there to fill them.
 */
#include "EditorPages.h"

#include "editor/Layouts.h"
#include "editor/ModePanel.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// A mark or button shown as if held down under the pointer.
template<class T> class Held : public T {
public:
    // The base class depends on T, so the call needs this-> to be found. The flags are set once
    // here, and the pages never send the pointer events that would change them.
    Held() { this->setButtonFlag(Button::kPressed | Button::kMoused, true); }
};

class Title : public Pane {
public:
    explicit Title(const char* text)
        : mText(text)
    {
    }
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xC8, 0xCC, 0xD4));
        gc.DrawString(Bounds(), mText, -1, 4);
    }

private:
    // A bare pointer: the text has to live as long as the title, which the string literals passed
    // here do.
    const char* mText;
};

// What a controller would show, so that the texts can be judged: a pattern name, a
// tempo, filter choices, counts.
void ShowSampleValues(Pane* view)
{
    namespace Id = Layouts::PaneId;
    // An id that is absent, or that belongs to a pane of another type, gives a null cast and is
    // skipped. That is why one list of values can serve views that hold only some of these ids.
    auto label = [&](int id, const char* text) {
        if (auto* l = dynamic_cast<ALabel*>(view->FindById(id)))
            l->SetText(text);
    };
    auto combo = [&](int id, const char* text) {
        if (auto* c = dynamic_cast<Combo*>(view->FindById(id)))
            c->setDefaultText(text);
    };
    label(Id::kPatternName, "Folk: Travis picking");
    label(Id::kFilterResult, "42 patterns");
    label(Id::kPatternCount, "3 of 12");
    combo(Id::kFilterTempo, "Any tempo");
    combo(Id::kFilterMeter, "4/4");
    combo(Id::kFilterTechnique, "Picking");
    combo(Id::kFilterFeel, "Straight");
    // The song view's own tempo combo is reached from beside its browser; a search from
    // its root finds the looper's.
    for (Pane* tempo : {view->FindById(Id::kTempo), Layouts::FindSongTempo(view)}) {
        // Either lookup may come back empty for a view without that combo; the cast then gives
        // null and nothing is selected.
        if (auto* c = dynamic_cast<Combo*>(tempo))
            c->SetSelection(1);
    }
}

// A page that owns its widgets and built views and takes them down with itself.
class EditorPage : public Pane {
public:
    ~EditorPage() override
    {
        // Destroy must come first, while widgets and views still exist. The views are then deleted
        // by hand, and the widgets follow when mWidgets is destroyed after this body.
        Destroy();
        for (Pane* view : mViews)
            delete view;
    }

    // Takes ownership of the widget before creating it, and returns the pointer in its own type so
    // that the caller can go on setting its state. The caller must not delete it.
    template<class W> W* Put(W* widget, const Rect& r)
    {
        mWidgets.emplace_back(widget);
        widget->Create(this, r);
        return widget;
    }
    void Caption(const char* text, int x, int y, int width = 400)
    {
        Put(new Title(text), Rect(x, y, width, 18));
    }
    // Creates a built view at (x, y), at its measured size unless a size is given.
    LinearLayout* Place(LinearLayout* view, int x, int y, int width = 0, int height = 0)
    {
        mViews.push_back(view);
        // A zero in either dimension triggers measuring, but a size that was given still wins: 640
        // by 0 keeps the width of 640 and takes only the height from the measurement.
        if (width == 0 || height == 0) {
            view->measure(0, 0);
            width = width ? width : view->MeasuredWidth();
            height = height ? height : view->MeasuredHeight();
        }
        view->Create(this, Rect(x, y, width, height));
        ShowSampleValues(view);
        return view;
    }
    // A form on the face of a pop-up, as its controller shows it.
    void PlaceForm(const char* caption, LinearLayout* form, int x, int y)
    {
        Caption(caption, x, y, 260);
        // Measuring has to come before the face is made, because the face gets exactly the
        // measured size and the form then fills it. The face starts 20 below the top of the
        // caption, so y = 34 puts it at 54.
        form->measure(0, 0);
        Pane* face = Put(new Pane(), Rect(x, y + 20, form->MeasuredWidth(), form->MeasuredHeight()));
        Color popup = colorTable.get_color(9);
        popup.MultiplyBrightness(0.9f);
        face->SetBackgroundColor(popup);
        // The form is a child of the face but is owned through mViews, so the destructor deletes
        // it before the face goes with mWidgets.
        mViews.push_back(form);
        form->Create(face, Rect(0, 0, form->MeasuredWidth(), form->MeasuredHeight()));
    }

private:
    std::vector<std::unique_ptr<Pane>> mWidgets;
    // Owning raw pointers: the destructor deletes each one, so a view may be added only once.
    std::vector<Pane*> mViews;
};

EditorPage* NewPage(Pane& root, std::vector<std::unique_ptr<Pane>>& owned, const char* title)
{
    auto page = std::make_unique<EditorPage>();
    EditorPage* p = page.get();
    p->Create(&root, root.Bounds());
    p->SetBackgroundColor(colorTable.get_color(9));
    // Moving the unique_ptr leaves the pane where it is, so p stays valid for the caption and for
    // the caller as long as the list keeps the page.
    owned.push_back(std::move(page));
    p->Caption(title, 12, 6, 600);
    return p;
}

// The button returned has no owner until it is passed to Put.
SelectableButton* SmallButton(const char* normal, const char* pressed)
{
    auto* button = new SelectableButton();
    button->setImages(CreateBitmap(normal), CreateBitmap(pressed));
    return button;
}

} // namespace

void BuildEditorWidgets(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    EditorPage* page = NewPage(root, owned, "Editor widgets: normal, selected, pressed, disabled");

    page->Caption("Buttons", 12, 34);
    const char* faces[] = {"Latch", "song-play.png"};
    for (int row = 0; row < 2; ++row) {
        // Row 0 shows the text face at 53 wide, row 1 the image face at 33. The states across are
        // 0 normal, 1 selected, 2 pressed and 3 disabled.
        const int width = row == 0 ? 53 : 33;
        for (int state = 0; state < 4; ++state) {
            ModePanel::TheButton* b = state == 2 ? page->Put(new Held<ModePanel::TheButton>(), Rect())
                                                 : page->Put(ModePanel::CreateButton(faces[row]), Rect());
            if (state == 2) {
                // A held button comes from its own constructor and not from CreateButton, so it
                // lacks the face. A factory-made button is built just to read the text and icon
                // from it, and is deleted at once because no page owns it.
                ModePanel::TheButton* styled = ModePanel::CreateButton(faces[row]);
                b->setText(styled->text());
                b->setTextBold(true);
                b->setHiliteTextBold(true);
                b->setIcon(styled->icon());
                delete styled;
            }
            // Widgets in this loop are created with an empty rectangle and placed here. The
            // pressed button of row 1 lands at x = 12 + 2 * (33 + 8) = 94 and y = 56 + 34 = 90.
            b->SetBounds(Rect(12 + state * (width + 8), 56 + row * 34, width, 27));
            b->setSelected(state == 1);
            b->SetEnabled(state != 3);
        }
    }
    page->Caption("Missing image", 270, 34, 200);
    page->Put(ModePanel::CreateButton("song-missing.png"), Rect(270, 56, 120, 27));

    page->Caption("Mode tabs", 420, 34, 200);
    page->Put(ModePanel::CreateTabButton("MIDI"), Rect(420, 56, 130, 30))->setSelected(true);
    page->Put(ModePanel::CreateTabButton("Pattern"), Rect(552, 56, 130, 30));
    page->Put(ModePanel::CreateTabButton("Disabled"), Rect(684, 56, 130, 30))->SetEnabled(false);

    page->Caption("Check marks: empty, ticked, pressed, disabled, disabled ticked", 12, 128, 520);
    for (int frame = 0; frame < 5; ++frame) {
        ModePanel::CheckMark* mark = frame == 2 ? page->Put(new Held<ModePanel::CheckMark>(), Rect())
                                                : page->Put(ModePanel::CreateCheckButton(), Rect());
        mark->SetBounds(Rect(12 + frame * 28, 150, 20, 23));
        // Frames 1 and 4 are ticked, and 3 and 4 are disabled, so frame 4 shows both at once. The
        // order must match the caption above.
        mark->setSelected(frame == 1 || frame == 4);
        mark->SetEnabled(frame < 3);
    }
    page->Caption("Radio marks: empty, pressed, disabled, dot, pressed dot, disabled dot", 420, 128, 560);
    for (int frame = 0; frame < 6; ++frame) {
        // The six frames are two runs of plain, pressed, disabled: 0 to 2 without the dot and 3 to
        // 5 with it.
        const bool pressed = frame == 1 || frame == 4;
        ModePanel::RadioMark* mark = pressed ? page->Put(new Held<ModePanel::RadioMark>(), Rect())
                                             : page->Put(ModePanel::CreateRadioButton(), Rect());
        mark->SetBounds(Rect(420 + frame * 28, 150, 20, 23));
        mark->setSelected(frame >= 3);
        mark->SetEnabled(frame != 2 && frame != 5);
    }

    page->Caption("Combos, number box, labels, small buttons", 12, 188, 520);
    Combo* tempo = page->Put(ModePanel::CreateComboBox(), Rect(12, 210, 100, 23));
    tempo->AddStrings("Half-tempo", "Tempo 1:1", "Double-tempo", nullptr);
    tempo->SetSelection(1);
    Combo* off = page->Put(ModePanel::CreateComboBox(), Rect(120, 210, 100, 23));
    off->AddStrings("Swing", "Straight", nullptr);
    off->SetSelection(0);
    off->SetEnabled(false);
    NumberEditor* number = page->Put(ModePanel::CreateNumberBox(), Rect(228, 210, 51, 23));
    number->SetRange(-100, 100);
    number->SetValue(24);
    page->Put(ModePanel::CreateLabel("Velo add: ", 2, 4), Rect(290, 210, 80, 23))->SetBorder(true);
    page->Put(ModePanel::CreateLabel("Chord", 0, 4), Rect(376, 210, 80, 23))->SetBorder(true);
    page->Put(ModePanel::CreateLabel("centred", 1, 1), Rect(462, 210, 80, 23))->SetBorder(true);
    page->Put(SmallButton("sm-btn-up-normal", "sm-btn-up-pressed"), Rect(560, 212, 19, 19));
    page->Put(SmallButton("sm-btn-up-normal", "sm-btn-up-pressed"), Rect(586, 212, 19, 19))
        ->setSelected(true);
    page->Put(SmallButton("sm-btn-dn-normal", "sm-btn-dn-pressed"), Rect(612, 212, 19, 19));
    page->Put(SmallButton("sm-btn-dn-normal", "sm-btn-dn-pressed"), Rect(638, 212, 19, 19))
        ->setSelected(true);

    page->Caption("Looper view, Pattern mode (mode 0)", 12, 252);
    // This view gets a fixed size, while the song view below passes none and appears at its
    // measured size.
    page->Place(Layouts::loadLooperView(0), 12, 274, 640, 140);
    page->Caption("Looper view, song view (mode 1)", 12, 430);
    page->Place(Layouts::loadLooperView(1), 12, 452);
}

void BuildEditorLibrary(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    EditorPage* page = NewPage(root, owned, "Pattern library: the filtered view (1000 x 400)");
    // The size is given twice, to the loader and to Place, so both pairs have to change together.
    page->Place(Layouts::loadPatternLibraryFilteredView(1000, 400), 8, 30, 1000, 400);
    page->Caption("Filter bar", 8, 446);
    page->Place(Layouts::new_LibraryFilterLayout(), 8, 468);
    page->Caption("Library pop-up", 560, 446);
    page->Place(Layouts::loadPatternLibraryView(), 560, 468, 420, 260);
}

void BuildEditorSong(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    EditorPage* page = NewPage(root, owned, "Song view, full (1200 wide: its bottom bar needs 1189)");
    page->Place(Layouts::loadSongView(true), 8, 30, 1200, 320);
    page->Caption("Song view, compact", 8, 366);
    page->Place(Layouts::loadSongView(false), 8, 388, 800, 200);
    page->Caption("Song view, full, in the editor's Song area (784 x 284)", 8, 604);
    // The loader takes the height before the width here, the other way round from Place.
    page->Place(Layouts::loadSongView(true, 284, 784), 8, 626, 784, 284);
}

void BuildEditorForms(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    EditorPage* page = NewPage(root, owned, "Pop-up forms");
    page->PlaceForm("Track settings", Layouts::loadTrackSettingsView(false), 12, 34);
    page->PlaceForm("Random parameters", Layouts::loadRandomParametersView(), 280, 34);
    page->PlaceForm("Save and export", Layouts::loadSaveExportView(), 530, 34);
    // Form heights are measured, so a form in a lower row needs a y that clears the one above it:
    // this one at 214 stands under the random parameters that start at 34.
    page->PlaceForm("Song length", Layouts::loadSongLengthView(), 280, 214);
    page->PlaceForm("Chord properties", Layouts::loadChordPropertiesView(), 530, 214);
    page->PlaceForm("Pattern properties", Layouts::loadPatternPropertiesView(), 280, 330);
}

} // namespace kvgallery

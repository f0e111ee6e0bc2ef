// The sign-in window, the sign-up window with the terms, the e-mail and the
// Google sign-up forms, the country chooser and the picture choosers.

#include "game/account/Countries.h"
#include "game/account/Flag.h"
#include "game/account/Gender.h"
#include "game/account/GoogleSignIn.h"
#include "game/account/PhotoGallery.h"
#include "game/account/ReadFlags.h"
#include "game/account/VorkanAuth.h"
#include "game/account/chose_avatar.h"
#include "game/account/upload_image.h"
#include "game/appearance/CardGrid.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/menu/menu_parts.h"
#include "game/scenes/icons.h"
#include "game/scenes/state_look.h"
#include "game/scenes/ui_builder.h"
#include "platform/media/pictures_folder.h"

namespace scenes {

namespace {

using engine::Obj;
// The avatar buttons are numbered from 1 to 12 and that number indexes AvatarPictures() directly,
// so the catalogue must hold at least 13 entries. Entry 0 is not offered on the sign-up forms.
constexpr int kOfferedAvatars = 12;
// Used both by the loop that makes the thumbnails and by the one that wires them. Twelve fill
// three rows of four, so a larger number needs a new look at the grid's spacing.
constexpr int kGalleryThumbnails = 12;  // the newest pictures the in-game gallery shows

// A window: a hidden panel in the middle of the screen. The sign-in windows
// open over one another, so they are opaque: no window's buttons show through the next.
Obj Window(engine::World& world, Obj parent, const std::string& name) {
  // With 1500 units of height around y 960 the panel runs from 210 to 1710, which is why the
  // windows' "Back" and "Cancel" buttons at y 1635 still lie inside it.
  Obj window = ui::Panel(world, parent, name, {540, 960}, 1000, 1500, {0.1f, 0.2f, 0.3f, 1});
  window.Hide();
  return window;
}

// A loading indicator, hidden until a request is under way.
Obj Spinner(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at) {
  Obj spinner = ui::Panel(world, parent, name, at, 60, 60, {1, 1, 1, 1}, false);
  spinner.Hide();
  return spinner;
}

// The flag button template of the country chooser.
engine::Template CountryButtonTemplate() {
  // The lambda runs for every button made from the template, so each flag gets its own button,
  // Flag component and listener. The button has no parent here; whoever instantiates the template
  // has to place it.
  return {"CountryButton", [](engine::World& world) {
            Obj button = ui::Button(world, {}, "CountryButton", "", {0, 0}, {}, 150, 100);
            auto flag = button.AddComponent<Flag>([&](Flag& f) { f.FlagSprite = button; });
            // The flag keeps its own listener, so the tap handler belongs to the component it
            // calls and needs no null test.
            flag->Keep(button.Require<engine::Button>().on_click.AddListener([flag] { flag->Send(); }));
            return button;
          }};
}

// A gender switch button with its animator.
engine::Ref<Gender> GenderSwitch(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at) {
  // The "M / F" caption is just the starting text. ShowStateInWords takes a function that reads
  // the component's present value, so the words follow GenderType without Change() having to know
  // about the label.
  Obj button = ui::Button(world, parent, name, "M / F", at);
  auto animator = ui::Animated(button);
  auto sex = button.AddComponent<Gender>([&](Gender& g) { g.an = animator; });
  sex->Keep(button.Require<engine::Button>().on_click.AddListener([sex] { sex->Change(); }));
  ShowStateInWords(world, button, [sex] {
    // The component is tested because the label could outlive it. GenderType 1 gives "Female"; 0,
    // every other value and a missing component give "Male".
    const Gender* g = sex.Get();
    return std::string(g && g->GenderType == 1 ? "Female" : "Male");
  });
  return sex;
}

// A picture chooser with its avatar buttons ("<prefix>1".."<prefix>12") and result picture.
engine::Ref<chose_avatar> AvatarChooser(engine::World& world, Obj form, const std::string& prefix, bool google) {
  // Builds one chooser for either sign-up form. The prefix keeps the object names of the two forms
  // apart, and `google` picks which result picture the chooser drives.
  Obj holder = world.CreateObject(prefix + "Chooser", form);
  Obj result = ui::Panel(world, form, prefix + "Result", {540, 1000}, 160, 160, {1, 1, 1, 1}, false);
  auto chooser = holder.AddComponent<chose_avatar>([&](chose_avatar& c) {
    c.Avatars = AvatarPictures();
    (google ? c.GoogleResult : c.Result) = result;
  });
  // The photo button: the device's gallery (or the in-game one) picks a photo.
  Obj photo = ui::Button(world, form, prefix + "Photo", "Photo", {800, 1000}, {}, 200, 110);
  // Chooser and uploader refer to each other: the uploader gets the chooser here, and the chooser
  // gets the uploader on the next line. BuildSignInForms later goes through chooser->Uploader to
  // hand over the gallery, so both links are needed.
  auto uploader = photo.AddComponent<upload_image>([&](upload_image& u) { u.ChooseAvatar = chooser; });
  chooser->Uploader = uploader;
  uploader->Keep(photo.Require<engine::Button>().on_click.AddListener([uploader] { uploader->ShowMediaPicker(); }));
  for (int i = 1; i <= kOfferedAvatars; ++i) {
    // Subtracting 1 turns the one-based number into a grid place, six to a row. Button 1 sits at
    // (140, 1150), button 6 at (940, 1150), button 7 starts the second row at (140, 1300) and
    // button 12 ends it at (940, 1300).
    const float x = 140.0f + static_cast<float>((i - 1) % 6) * 160.0f;
    const float y = 1150.0f + static_cast<float>((i - 1) / 6) * 150.0f;
    Obj button = ui::Button(world, form, prefix + std::to_string(i), "", {x, y}, {}, 140, 140);
    // The same number `i` selects the picture shown here and is passed to ChangeImage below.
    // Shifting one without the other would make a tap choose a different avatar from the one on
    // the button.
    button.Require<engine::Image>().sprite = AvatarPictures()[static_cast<std::size_t>(i)];
    chooser->Keep(button.Require<engine::Button>().on_click.AddListener([chooser, i] { chooser->ChangeImage(i); }));
  }
  return chooser;
}

// The button of a sign-up form that opens the menu's country chooser.
Obj CountryButton(engine::World& world, Obj form, Obj menu, const std::string& name, engine::Vec2 at) {
  // The window is looked up by name at the tap, because both forms are built before
  // "CountryWindow" exists and a handle taken now would be empty. If no such child is found, the
  // tap does nothing.
  return ui::Button(world, form, name, "Country", at, [menu] {
    if (Obj window = menu.Child("CountryWindow")) window.Show();
  });
}

// Adds a listener that calls `fn` on the authentication controller while it lives.
template <class Fn>
void OnTap(Obj button, engine::Ref<VorkanAuth> auth, Fn fn) {
  // The listener dereferences `auth` without a test, which holds because the same controller keeps
  // the subscription. The Ref is captured by value, so the caller's variable may go out of scope.
  auth->Keep(button.Require<engine::Button>().on_click.AddListener([auth, fn] { fn(*auth); }));
}

// Builds the one country window that both sign-up forms open. The plain reference fills the
// controller's fields during the build, while `auth_ref` is what the listener captures for later.
void BuildCountryWindow(engine::World& world, Obj menu, VorkanAuth& auth, engine::Ref<VorkanAuth> auth_ref) {
  Obj window = Window(world, menu, "CountryWindow");
  Obj list = world.CreateObject("CountryList", window);
  auto countries = window.AddComponent<Countries>([&](Countries& c) {
    c.Flags = CountryFlags();
    c.CountryButton = CountryButtonTemplate();
    c._comtemt = list;
  });
  list.AddComponent<ReadFlags>([&](ReadFlags& r) { r._countries = countries; });
  // Columns 180 apart from -360 land at -360, -180, 0, 180 and 360, so the grid is centred on the
  // list. Changing the column count or the cell width means moving first_cell too.
  list.AddComponent<CardGrid>([](CardGrid& g) {  // 35 flags: 7 rows of 5 inside the window
    g.columns = 5;
    g.cell_width = 180;
    g.cell_height = 130;
    g.first_cell = {-360, -600};
  });
  // The window has no close button of its own: it hides when Countries raises Close. GetCountry
  // runs first, so the controller has dealt with the choice before the window disappears.
  auth.Keep(countries->Close.AddListener([auth_ref, window] {
    auth_ref->GetCountry();
    window.Hide();
  }));
  auth._SignUpCountry = countries;
}

// Fills the controller's e-mail sign-up fields with the widgets it will read and drive. The form
// has to be built before BuildSignInForms shares out the gallery, since that step reads
// profile_signin_image.
void BuildEmailForm(engine::World& world, Obj menu, VorkanAuth& auth, const engine::Ref<VorkanAuth>& ref) {
  Obj form = Window(world, menu, "EmailSignUpForm");
  auth._SignUpEmail = ui::Field(world, form, "SignUpEmail", {540, 300}, "E-mail", engine::ContentType::Email);
  auth._SignUpPassword = ui::Field(world, form, "SignUpPassword", {540, 420}, "Password", engine::ContentType::Password);
  auth._SignUpName = ui::Field(world, form, "SignUpName", {540, 540}, "Name");
  auth._SignUpSex = GenderSwitch(world, form, "SignUpSex", {300, 680});
  CountryButton(world, form, menu, "SignUpCountryButton", {700, 680});
  auth._SignUpCountryFlag = ui::Panel(world, form, "SignUpCountryFlag", {900, 680}, 90, 60, {1, 1, 1, 1}, false);
  auth.profile_signin_image = AvatarChooser(world, form, "Avatar", false);
  auth._SignUpButton = ui::Button(world, form, "SignUpButton", "Create account", {540, 1490});
  OnTap(auth._SignUpButton, ref, [](VorkanAuth& a) { a.SignUp(); });
  auth._SignUpLoading = Spinner(world, form, "SignUpLoading", {800, 1490});
  ui::Secondary(ui::Button(world, form, "CloseEmailSignUp", "Back", {540, 1635}, [form] { form.Hide(); }));
  // The sign-up window's "E-mail" button does not open this form itself; it calls the controller,
  // and the form waits for this event. Any condition on signing up can therefore stay in the
  // controller.
  auth.Keep(auth.VorkanSignUpEvent.AddListener([form] { form.Show(); }));
}

// The in-game gallery of the pictures folder, above the sign-up forms.
engine::Ref<PhotoGallery> BuildPhotoGallery(engine::World& world, Obj menu) {
  // Makes a fixed set of hidden thumbnail slots and hands them to PhotoGallery, which is added to
  // the window last because it needs the finished list and the "no pictures" text.
  Obj window = Window(world, menu, "PhotoGallery");
  ui::Text(world, window, "PhotoGalleryTitle", "Choose a photo", {540, 300}, 40, 900);
  std::vector<Obj> thumbnails;
  for (int i = 0; i < kGalleryThumbnails; ++i) {
    // Four slots to a row, 226 apart, with rows 240 apart. Slot 0 is at (200, 520), slot 5 at
    // (426, 760) and the last, slot 11, at (878, 1000).
    const engine::Vec2 at{200.0f + static_cast<float>(i % 4) * 226.0f, 520.0f + static_cast<float>(i / 4) * 240.0f};
    Obj thumb = ui::Button(world, window, "Thumbnail" + std::to_string(i), "", at, {}, 200, 200);
    Obj picture = world.CreateObject("Picture", thumb);
    // The picture gets the same position as its button, not an offset from it. At 180 units inside
    // a 200 unit button it leaves a 10 unit rim on each side.
    picture.SetPosition({at.x, at.y, 0});
    picture.AddComponent<engine::Widget>([](engine::Widget& w) {
      w.width = 180;
      w.height = 180;
      // The picture lies over the button, so it must let taps through or the thumbnail could not
      // be pressed.
      w.raycast_target = false;
    });
    picture.AddComponent<engine::RawImage>([](engine::RawImage& r) { r.color = {1, 1, 1, 1}; });
    thumb.Hide();
    thumbnails.push_back(thumb);
  }
  Obj empty = ui::Text(world, window, "NoPictures", "No pictures in your pictures folder.", {540, 800}, 36, 900);
  auto gallery = window.AddComponent<PhotoGallery>([&](PhotoGallery& g) {
    g.folder = media::PicturesFolder();
    // The list is copied, not moved, because the wiring loop below still reads the local one.
    g.Thumbnails = thumbnails;
    g.Empty = empty;
  });
  // The wiring needs a second loop because the gallery does not exist while the thumbnails are
  // being made. A slot's place in the list is the index Pick receives, so the order of the list
  // must not change.
  for (int i = 0; i < kGalleryThumbnails; ++i) {
    gallery->Keep(thumbnails[static_cast<std::size_t>(i)].Require<engine::Button>().on_click.AddListener(
        [gallery, i] { gallery->Pick(static_cast<std::size_t>(i)); }));
  }
  Obj close = ui::Secondary(ui::Button(world, window, "ClosePhotoGallery", "Back", {540, 1635}));
  // Unlike the plain "Back" buttons, this one goes through the gallery's own Close, so the
  // component takes part in the closing and the window is not hidden behind its back.
  gallery->Keep(close.Require<engine::Button>().on_click.AddListener([gallery] { gallery->Close(); }));
  return gallery;
}

// The Google counterpart of the e-mail form, without e-mail and password fields. Nothing in this
// builder shows it; BuildSignInForms passes it to GoogleSignIn, which finds it by the name given
// here.
void BuildGoogleForm(engine::World& world, Obj menu, VorkanAuth& auth, engine::Ref<VorkanAuth> ref) {
  Obj form = Window(world, menu, "GoogleSignUpForm");
  auth._GoogleSignUpName = ui::Field(world, form, "GoogleSignUpName", {540, 400}, "Name");
  auth._GoogleSignUpSex = GenderSwitch(world, form, "GoogleSignUpSex", {300, 600});
  CountryButton(world, form, menu, "GoogleCountryButton", {700, 600});
  auth._SignUpGoogleCountryFlag = ui::Panel(world, form, "GoogleCountryFlag", {900, 600}, 90, 60, {1, 1, 1, 1}, false);
  auth.profile_signin_google_image = AvatarChooser(world, form, "GoogleAvatar", true);
  auth._GoogleSignUpButton = ui::Button(world, form, "GoogleSignUpButton", "Create account", {540, 1490});
  OnTap(auth._GoogleSignUpButton, ref, [](VorkanAuth& a) { a.CreateGoogleAccount(); });
  auth._GoogleSignUpLoading = Spinner(world, form, "GoogleSignUpLoading", {800, 1490});
  Obj cancel = ui::Secondary(ui::Button(world, form, "CancelGoogleSignUp", "Cancel", {540, 1635}));
  // Cancelling is more than hiding the form: the controller is told as well, so that the Google
  // sign-up it has under way is also given up.
  OnTap(cancel, ref, [form](VorkanAuth& a) {
    form.Hide();
    a.CansleGoogleSignUp();
  });
}

}  // namespace

// Needs parts.auth and parts.menu to be set, as both are used at once. It first makes the sign-in
// and sign-up windows, then the forms and choosers, and at the end joins the parts that need one
// another.
void BuildSignInForms(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  (void)scene;
  VorkanAuth& auth = *parts.auth;
  auto ref = parts.auth;
  Obj menu = parts.menu;

  // The menu's sign-in button opens the sign-in window.
  Obj sign_in_window = Window(world, menu, "SignInWindow");
  auth.UpSignInButton =
      ui::Button(world, menu, "UpSignInButton", "Sign in", {880, 120}, [sign_in_window] { sign_in_window.Show(); });
  auth._loginEmail = ui::Field(world, sign_in_window, "LoginEmail", {540, 400}, "E-mail", engine::ContentType::Email);
  auth._loginPassword = ui::Field(world, sign_in_window, "LoginPassword", {540, 520}, "Password", engine::ContentType::Password);
  auth._loginButton = ui::Button(world, sign_in_window, "LoginButton", "Sign in", {540, 680});
  OnTap(auth._loginButton, ref, [](VorkanAuth& a) { a.Login(); });
  auth._loginLoading = Spinner(world, sign_in_window, "LoginLoading", {800, 680});
  // This button gets no handler here, because GoogleSignIn, which answers it, is created at the
  // end of the function once the Google form exists.
  auth.GoogleSignInButton = ui::Button(world, sign_in_window, "GoogleSignInButton", "Google", {540, 840});
  auth.LoadingGoogleSignIn = Spinner(world, sign_in_window, "LoadingGoogleSignIn", {800, 840});
  auth.infoText = ui::Text(world, sign_in_window, "InfoText", "", {540, 1400}, 28, 900, 200);
  ui::Secondary(ui::Button(world, sign_in_window, "CloseSignIn", "Back", {540, 1635},
                           [sign_in_window] { sign_in_window.Hide(); }));

  // The sign-up window: the terms, then one of the two ways to sign up. The
  // sign-in window's button that opens it is made first, so that it lies under it.
  Obj open_sign_up = ui::Button(world, sign_in_window, "OpenSignUp", "Create an account", {540, 1000});
  Obj sign_up_window = Window(world, menu, "SignUpWindow");
  open_sign_up.Require<engine::Button>().on_click.AddListener([sign_up_window] { sign_up_window.Show(); });
  Obj terms = ui::Button(world, sign_up_window, "TermsToggle", "I accept the terms", {540, 400}, {}, 700);
  OnTap(terms, ref, [](VorkanAuth& a) { a.ChangeCheck(); });
  auth.Check = ui::Icon(world, sign_up_window, "TermsCheckMark", {150, 400}, 60, ui::TickIcon());
  auth.Check.Hide();
  Obj with_email = ui::Button(world, sign_up_window, "SignUpWithEmail", "E-mail", {540, 600});
  OnTap(with_email, ref, [](VorkanAuth& a) { a.VorkanSignUpPress(); });
  Obj with_google = ui::Button(world, sign_up_window, "SignUpWithGoogle", "Google", {540, 760});
  OnTap(with_google, ref, [](VorkanAuth& a) { a.GoogleSignUpPress(); });
  ui::Secondary(ui::Button(world, sign_up_window, "CloseSignUp", "Back", {540, 1635},
                           [sign_up_window] { sign_up_window.Hide(); }));

  // The order matters. The country window and the gallery come after both forms so that they open
  // above them, and the forms must have set their choosers before the loop below reads them.
  BuildEmailForm(world, menu, auth, ref);
  BuildGoogleForm(world, menu, auth, ref);
  BuildCountryWindow(world, menu, auth, ref);
  const engine::Ref<PhotoGallery> gallery = BuildPhotoGallery(world, menu);
  // Both choosers share the one gallery. A missing chooser or uploader is skipped, leaving its
  // Gallery unset.
  for (const auto& chooser : {auth.profile_signin_image, auth.profile_signin_google_image}) {
    if (chose_avatar* c = chooser.Get(); c && c->Uploader) c->Uploader->Gallery = gallery;
  }

  // The Google sign-in step, from the sign-in window's button or after the terms.
  Obj google = world.CreateObject("GoogleSignIn", menu);
  auto google_sign_in = google.AddComponent<GoogleSignIn>([&](GoogleSignIn& g) {
    g.Auth = ref;
    // The form is found by name, so BuildGoogleForm must have run by now; otherwise the component
    // would be given an empty handle.
    g.GoogleSignUpForm = menu.Child("GoogleSignUpForm");
  });
  // One handler serves two entrances: the sign-in window's button and the controller's
  // GoogleSignUpEvent, so both lead into the same SignIn call.
  auto start_google = [google_sign_in] { google_sign_in->SignIn(); };
  google_sign_in->Keep(auth.GoogleSignInButton.Require<engine::Button>().on_click.AddListener(start_google));
  google_sign_in->Keep(auth.GoogleSignUpEvent.AddListener(start_google));
}

}  // namespace scenes

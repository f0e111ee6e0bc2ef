/*
 * Loads the other player's record on the first frame, fills the card from it and then lets the
 * derived entry react through OnRecordShown.
 */
#include "game/social/PlayerEntry.h"

#include "game/shell/ui_access.h"

void PlayerEntry::OnCreate() {
  // Looked up at load time, since the window sets ID after spawning the entry.
  round_trip_.read_id = [this] { return ID; };
  round_trip_.on_loaded = [this] { ShowRecord(); };
}

void PlayerEntry::OnFirstFrame() { LoadData(); }

void PlayerEntry::LoadData() { round_trip_.Load(); }

void PlayerEntry::ShowRecord() {
  if (!UpdateInfo) return;  // no record is stored under this id
  ui_access::SetText(NameText, UpdateInfo->Name);
  UpdateProfile();
  ui_access::ShowPicture(_Gender, UpdateInfo->Gender == u'M' ? Sex[0] : Sex[1]);
  OnRecordShown();
}

void PlayerEntry::UpdateProfile() {
  if (UpdateInfo) social::ShowPictureOf(*this, *UpdateInfo, ProfileImage, Avatars, photo_);
}

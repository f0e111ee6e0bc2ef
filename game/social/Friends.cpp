#include "game/social/Friends.h"

#include "game/online/MuiltyplayerMode.h"
#include "platform/engine/world.h"

void Friends::OnCreate() {
  PlayerEntry::OnCreate();
  if (engine::Obj holder = GetWorld().Find("Muiltyplayer")) Muiltyplayer = holder.GetComponent<MuiltyplayerMode>();
}

void Friends::OnFirstFrame() {
  PlayerEntry::OnFirstFrame();
  if (engine::Obj list = Object().Parent()) {
    engine::Vec3 at = list.LocalPosition();
    at.x = 50;
    list.SetLocalPosition(at);
  }
}

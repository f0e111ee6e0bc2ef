/*
 * Builds one racer that can serve as either side of an online race: the owner's part, Me, and the
 * opponent's part, Anemy, sit on the same object and share its animators, boost effect and
 * PlayerRPC. Nothing exists until the template's function runs with a world. It then makes the
 * root, its look and the child pieces, adds the scripts, and fills in their references last.
 */
#include "game/appearance/Character1_Skinning.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/online/Anemy.h"
#include "game/online/Me.h"
#include "game/online/OnlineVoice.h"
#include "game/online/PlayerRPC.h"
#include "game/run/Hit_Trigger.h"
#include "game/scenes/appearance/appearance_parts.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/run/run_pieces.h"
#include "game/scenes/run/run_scene.h"
#include "platform/net/network_identity.h"
#include "platform/net/transform_sync.h"
#include "platform/net/voice.h"

namespace scenes::online {

using engine::Obj;
using engine::World;

namespace {

// The name serves twice, as the child object's name and as the clip, so renaming one of these
// pieces also changes its sound.
engine::Ref<engine::AudioSource> Sound(World& world, Obj parent, const char* name) {
  return run::Piece(world, parent, name).AddComponent<engine::AudioSource>([&](engine::AudioSource& a) { a.clip = name; });
}

engine::Ref<engine::ParticleEffect> Effect(World& world, Obj parent, const char* name) {
  return run::Piece(world, parent, name).AddComponent<engine::ParticleEffect>();
}

}  // namespace

engine::Template RacerTemplate() {
  return {"Character", [](World& world) {
            Obj racer = world.CreateObject("Character");
            racer.SetTag("Player");
            racer.AddComponent<net::NetworkIdentity>();
            racer.AddComponent<net::TransformSync>();
            auto an = racer.AddComponent<engine::Animator>();

            // The look: the boats and the dressed rider, as in the menu.
            auto look = BuildCharacterLook(world, racer, true);
            Obj hull = run::Piece(world, racer, "Hull");
            // Two levels below the root, so that the finish line knows whose boat crossed it.
            Obj hit = run::Piece(world, hull, "HitTrigger");
            // The box is 0.8 high and centred at 0.4, so it spans 0 to 0.8 above its origin, the
            // same volume as the solo run's boat.
            run::Box(hit, {0.8f, 0.8f, 1.2f}, {0, 0.4f, 0}, true);
            auto shadow = run::Piece(world, racer, "Shadow", {0, 0.01f, 0}).AddComponent<engine::Animator>();
            auto boat_animator = hull.AddComponent<engine::Animator>();
            auto rider_animator = look->Object().AddComponent<engine::Animator>();
            Obj speaker = run::Piece(world, racer, "Speaker");
            auto voice_speaker = speaker.AddComponent<net::VoiceSpeaker>();

            // Disabled from the start while Anemy stays enabled, so a new racer begins as the
            // opponent's copy.
            auto me = racer.AddComponent<Me>([&](Me& m) { m.SetEnabled(false); });
            auto anemy = racer.AddComponent<Anemy>();
            auto voice = racer.AddComponent<OnlineVoice>();
            auto rpc = racer.AddComponent<PlayerRPC>();

            me->Camera = run::CameraRigTemplate();
            // The scripts refer to one another (Me to the RPC, the RPC back to Me), so the wiring
            // has to wait until all of them are added.
            me->_rpc = rpc;
            me->_anemy = anemy;
            me->HitTrigger = hit;
            me->CharacterAnimator = rider_animator;
            me->BoatAnimator = boat_animator;
            me->ShadowAnimator = shadow;
            me->BoostEffect = Effect(world, racer, "BoostEffect");
            me->HarpEffectParticales = Effect(world, racer, "HarpTakeEffect");
            me->FishTaked = Sound(world, racer, "FishSound");
            me->HarpTaked = Sound(world, racer, "HarpSound");
            me->Hit = Sound(world, racer, "HitSound");

            anemy->_rpc = rpc;
            anemy->MySpeaker = voice_speaker;
            anemy->an = an;
            anemy->CharacterAnimator = rider_animator;
            anemy->BoatAnimator = boat_animator;
            anemy->ShadowAnimator = shadow;
            // Both sides drive one effect object, so this must come after Me's BoostEffect is set;
            // earlier it would copy an empty reference.
            anemy->BoostEffect = me->BoostEffect;
            anemy->FishTake = Sound(world, racer, "OpponentFishSound");

            voice->_rpc = rpc;
            rpc->CharacterSkin = look->body;
            rpc->HarpTake = Sound(world, racer, "OpponentHarpSound");
            rpc->HitTake = Sound(world, racer, "OpponentHitSound");
            rpc->_Anemy = anemy;
            rpc->_Me = me;

            // One trigger component serves both roles, so it is given both scripts.
            hit.AddComponent<Hit_Trigger>([&](Hit_Trigger& h) {
              h.MeScript = me;
              h.AnemyScript = anemy;
            });
            return racer;
          }};
}

}  // namespace scenes::online

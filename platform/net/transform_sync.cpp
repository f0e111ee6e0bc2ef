/*
 * Sends an owned object's transform at a limited rate, checking the clock before looking anything
 * up.
 */
#include "platform/net/transform_sync.h"

#include "platform/engine/world.h"
#include "platform/net/multiplayer.h"

namespace net {

void TransformSync::OnFrame() {
  // Between two sends a frame only reads the clock.
  const double now = GetWorld().GetTime().real_time;
  if (now < next_at_ || per_second <= 0) return;
  auto identity = Object().GetComponent<NetworkIdentity>();
  if (!identity || !identity->IsMine()) return;
  auto* multiplayer = GetWorld().GetServices().Get<Multiplayer>();
  if (!multiplayer) return;
  // Counted from now rather than from the missed deadline, so a long frame causes no burst of
  // sends.
  next_at_ = now + 1 / per_second;
  multiplayer->SendTransform(*identity, Object().Position(), Object().Rotation());
}

}  // namespace net

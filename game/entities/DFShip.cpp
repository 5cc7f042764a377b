/*
 * Runs the player ship and its pods each tick: wrapping, steering from a PlayerCommand, the
 * trigger with its double-press charge and release, boosting with a flame and exhaust puffs, and
 * the looping charge and thrust sounds. It also saves and loads the ship's 113-byte block after
 * the entity record. Update takes either the autopilot's command or the one set by
 * SetPlayerCommand and hands it to Fly. Fly faces the ship, then either runs HandleButtons or acts
 * on the autopilot's boost, bomb and fire flags, and FireReady calls FireWeapon per slot. Update
 * sets the was-flags last, so UpdateSounds and the glow react only to changes since the previous
 * tick.
 */
#include "game/entities/DFShip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "effects/Particles.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"

namespace {
// Indexed by weapon kind: the cooldown in seconds before the slot factor, the sound index (-1
// silent), and the sound's own cooldown passed to PlaySound.
constexpr WeaponInfo kWeaponInfo[] = {
    {0.15f, kSoundShipBullet, 0.0f},
    {0.08f, kSoundShipMissile, 0.15f},
    {0.1f, kSoundShipSidewinder, 0.15f},
    {0.25f, -1, 0.0f},
    {0.1f, kSoundShipLaser, 0.0f},
    {0.15f, -1, 0.0f},
    {0.15f, -1, 0.0f},
};

// A second press within this many seconds of the first starts a charge.
constexpr float kPressWindow = 0.5f;
constexpr float kChargeRate = 3.0f;  // per second while fire is held
constexpr float kBoostStrength = 15.0f;
// Applied only in HandleButtons, after a player boost.
constexpr float kMaxSpeed = 30.0f;
constexpr float kExhaustSpacing = 0.45f;  // units flown between puffs

// A looping sound keeps following the ship: every voice of it takes the pan.
void PanPlayingSound(const DFGame* game, int index, float pan)
{
    // Only sounds already playing are panned; a missing, stopped or empty sound is left alone.
    SoundEffect* sound = game ? game->GetSound(index) : nullptr;
    if (!sound || !sound->IsPlaying() || !sound->GetSound()) return;
    for (DWORD v = 0; v < sound->GetSound()->GetVoiceCount(); ++v) sound->SetPan(pan, int(v));
}

}  // namespace

const WeaponInfo& WeaponInfoOf(int kind)
{
    // A kind below 0 or above kWeaponEmpty reads kWeaponEmpty's row instead of indexing outside
    // the table.
    return kWeaponInfo[kind >= 0 && kind <= kWeaponEmpty ? kind : kWeaponEmpty];
}

// The flame is a copy of the world's flame template, added to the scene's transparent list,
// stopped, placed at the thrust tag and parented to the mesh so it moves with the ship. With no
// tag, template or scene there is no flame, and the flame steps are skipped.
DFShip::DFShip(DFGame* game_, EntityWorld* world_, int type_, int id_, int health_, MeshKV* mesh_)
    : DFEntity(game_, world_, type_, id_, health_, 0, 0)
{
    mesh = mesh_;
    bodyFlag = true;
    insideX = insideZ = true;
    MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    const TagPoint* thrust = tags ? tags->FindByName("thrust") : nullptr;
    Particles* flame = world && world->particleTemplates.size() > size_t(kParticleShipFlame)
        ? world->particleTemplates[kParticleShipFlame]
        : nullptr;
    if (thrust && flame && world->scene) {
        thrustFlame = new Particles(*flame);
        world->scene->AddTransparentObject(thrustFlame);
        thrustFlame->SetPlaying(false);
        thrustFlame->SetPosition(thrust->position);
        thrustFlame->SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
        AttachToParent(mesh, thrustFlame);
    }
}

DFShip::~DFShip() { DeleteOwnedParticles(thrustFlame); }

D3DXVECTOR3 DFShip::GetPosition() const
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (mesh) mesh->GetPosition(&p, false);
    return p;
}

// Stereo pan from x, with 150 units as full right: x = 75 gives 0.5, and x = -300 clamps to -1.
float DFShip::Pan() const { return std::clamp(GetPosition().x / 150.0f, -1.0f, 1.0f); }

bool DFShip::Update(float dt)
{
    // Stopped each tick and relit only by Boost, so the flame shows just on ticks that boost.
    if (thrustFlame) thrustFlame->SetPlaying(false);
    world->WrapPosition(this, true, true);
    if (bombTimer != 0.0f) bombTimer = std::max(bombTimer - dt, 0.0f);
    // Cleared before Fly so that only a Boost during this tick marks the ship thrusting;
    // UpdateSounds and UpdateExhaust read it afterwards.
    thrusting = false;
    Fly(autopilot ? UpdateAutopilot(dt) : playerCommand, dt);
    UpdateSounds();
    UpdateExhaust(dt);
    Particles* glow =
        world->particleTemplates.size() > size_t(kParticleAbsorb) ? world->particleTemplates[kParticleAbsorb] : nullptr;
    // The shared absorb glow starts or stops only when charging changed since the last tick.
    if (glow && charging != wasCharging) glow->SetPlaying(charging);
    // The glow is shared by every ship: only the player's moves it.
    if (glow && type == kEntityShip && glow->GetLiveCount() > 0) glow->SetPosition(GetPosition());
    // Stored after the sounds and the glow, which compare against the previous tick's values.
    wasCharging = charging;
    wasThrusting = thrusting;
    TurnFlame();
    PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    // Wakes a body that went to rest, so the ship keeps taking part in physics.
    if (body && !body->IsEnabled()) body->SetEnabled(true);
    return false;
}

void DFShip::UpdateSounds()
{
    if (!game) return;
    const float pan = Pan();
    // When a charge starts, the looping charge sound plays panned and the load sound is rewound
    // and played unpanned. When it ends, both stop. While it lasts, both follow the ship's pan.
    if (charging && !wasCharging) {
        game->PlaySound(kSoundShipCharge, 0.0f, true, pan, nullptr);
        if (SoundEffect* load = game->GetSound(kSoundShipChargeLoad)) load->Reset();
        game->PlaySound(kSoundShipChargeLoad, 0.0f, false, 0.0f, nullptr);
    } else if (!charging && wasCharging) {
        game->StopSound(kSoundShipCharge);
        game->StopSound(kSoundShipChargeLoad);
    } else if (charging) {
        PanPlayingSound(game, kSoundShipCharge, pan);
        PanPlayingSound(game, kSoundShipChargeLoad, pan);
    }
    if (thrusting && !wasThrusting)
        game->PlaySound(kSoundShipThrust, 0.0f, true, pan, nullptr);
    else if (!thrusting && wasThrusting)
        game->StopSound(kSoundShipThrust);
    else if (thrusting)
        PanPlayingSound(game, kSoundShipThrust, pan);
}

void DFShip::UpdateExhaust(float dt)
{
    const PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    // Drains by distance flown rather than by time, which spaces the puffs along the path.
    // Example: at speed 9 with dt 0.05, the 0.45 spacing runs out in one tick.
    if (exhaustTimer != 0.0f) {
        const float speed = body ? VectorLength(body->GetLinearVelocity()) : 0.0f;
        exhaustTimer = std::max(exhaustTimer - speed * dt, 0.0f);
    }
    // No puff while coasting, but the timer still drains, so a new boost can puff at once.
    if (!thrusting || exhaustTimer > 0.0f) return;
    exhaustTimer += kExhaustSpacing;
    D3DXQUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    if (mesh) mesh->GetOrientation(&q, false);
    // Two units behind the ship along its local -z.
    const D3DXVECTOR3 p = GetPosition() + RotateVectorByQuaternion({0.0f, 0.0f, -2.0f}, q);
    if (world->particleTemplates.size() > size_t(kParticleThrustSmoke))
        world->particleTemplates[kParticleThrustSmoke]->Emit(&p, nullptr, nullptr, nullptr, -1, nullptr);
}

void DFShip::TurnFlame()
{
    const ParticleSettings* settings = thrustFlame ? thrustFlame->GetSettings() : nullptr;
    if (!settings) return;
    D3DXVECTOR3 forward;
    GetForward(forward);
    const float yaw = YawFromDirection(forward);
    // At most settings->max records take the negated yaw of the ship's forward.
    const int count = std::min(int(settings->max), thrustFlame->GetRecordCount());
    for (int i = 0; i < count; ++i) thrustFlame->GetParticle(i).rotation = -yaw;
}

void DFShip::Face(const D3DXVECTOR3& direction)
{
    // Yaw only, with zero pitch and roll, keeps the ship level. The body takes the same
    // orientation so physics does not turn it back.
    const D3DXQUATERNION q = QuaternionFromYawPitchRoll(YawFromDirection(direction), 0.0f, 0.0f);
    if (!mesh) return;
    mesh->SetOrientation(q);
    if (PhysicsObject* body = mesh->GetPhysicsObject()) body->SetOrientation(q);
}

void DFShip::Fly(const PlayerCommand& command, float dt)
{
    // kKeep leaves the orientation. kHold re-faces the stored aimDir. kPoint aims at a point
    // flattened to y = 0. kDirection stores aimAt itself as the direction. kHeading sets a full
    // quaternion and derives aimDir from it.
    switch (command.aim) {
    case AimKind::kKeep: break;
    case AimKind::kHold: Face(aimDir); break;
    case AimKind::kPoint: {
        D3DXVECTOR3 to = command.aimAt - GetPosition();
        to.y = 0.0f;
        // The cursor right on the ship gives no direction: the aim stays.
        if (!VectorIsZero(to)) aimDir = VectorNormalize(to);
        Face(aimDir);
        break;
    }
    case AimKind::kDirection:
        aimDir = command.aimAt;
        Face(aimDir);
        break;
    case AimKind::kHeading:
        if (PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr) body->SetOrientation(command.heading);
        if (mesh) mesh->SetOrientation(command.heading);
        aimDir = RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, command.heading);
        break;
    }
    // Autopilot ships never reach HandleButtons, so its speed cap and press window do not apply to
    // them here.
    if (!autopilot) {
        HandleButtons(command, dt);
        return;
    }
    if (command.boost) Boost(kBoostStrength);
    if (command.bomb) {
        bombTimer = 1.0f;
        world->FireBomb(GetPosition(), 2, true, true);
    }
    if (command.fireHeld) FireReady();
}

void DFShip::HandleButtons(const PlayerCommand& command, float dt)
{
    // All trigger timers run in scaled time, so a time scale below 1 stretches cooldowns, the
    // press window and the charge build-up alike.
    const float scaled = dt * world->timeScale;
    const bool held = command.fireHeld;
    for (float& cooldown : cooldowns)
        if (cooldown != 0.0f) cooldown = std::max(cooldown - scaled, 0.0f);
    if (charging) {
        if (held) {
            // Grows 3 per scaled second. Example: held 1.2 s at scale 1 gives 3.6, which
            // FireWeapon turns into a three-shot arrowhead.
            charge += kChargeRate * scaled;
        } else {
            // Letting go ends charging but keeps charge, which the release test below fires.
            charging = false;
            if (game) {
                game->StopSound(kSoundShipCharge);
                game->StopSound(kSoundShipChargeLoad);
            }
        }
    }
    if (pressWindow != 0.0f) pressWindow = std::max(pressWindow - scaled, 0.0f);
    if (command.firePressed) {
        // A first press opens the window, and a second press inside it starts charging and closes
        // it, so the next charge needs a new pair.
        if (pressWindow == 0.0f) {
            pressWindow = kPressWindow;
        } else {
            charging = true;
            pressWindow = 0.0f;
            // Resting bodies wake, so that the blast and the volley move them.
            for (const auto& entity : world->entities)
                if (PhysicsObject* body = entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr)
                    body->SetEnabled(true);
        }
    }
    // FireReady clears the charge once some cooldown is zero, so a release fires one volley,
    // perhaps a few ticks later.
    const bool release = !charging && charge != 0.0f;
    // Slot 0 is ready by its cooldown alone; slots 1 to 3 are ready only if they hold a weapon.
    bool ready = cooldowns[0] == 0.0f;
    for (int slot = 1; slot < 4; ++slot) ready = ready || (cooldowns[slot] == 0.0f && weapons[slot] != kWeaponEmpty);
    if ((held && ready && !charging) || release) FireReady();
    PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    if (command.boost && body) Boost(kBoostStrength);
    if (body) {
        const D3DXVECTOR3 v = body->GetLinearVelocity();
        // Example: velocity (40, 0, 30), length 50, is scaled to (24, 0, 18).
        if (VectorLength(v) > kMaxSpeed) body->SetLinearVelocity(VectorNormalize(v) * kMaxSpeed);
    }
}

void DFShip::FireReady()
{
    // With a charge and any cooldown at zero, every slot fires whatever its own cooldown; without
    // a charge, only slots at zero fire.
    const bool anyCool = std::any_of(std::begin(cooldowns), std::end(cooldowns), [](float c) { return c == 0.0f; });
    const bool charged = anyCool && charge != 0.0f;
    for (int slot = 0; slot < 4; ++slot)
        if (cooldowns[slot] == 0.0f || charged) FireWeapon(slot);
    if (!charged) return;
    // Cleared after the loop because FireWeapon reads charge to choose the volley.
    charge = 0.0f;
    if (game) game->PlaySound(kSoundShipChargeFire, 0.0f, false, Pan(), nullptr);
}

void DFShip::FireWeapon(int slot)
{
    if (slot < 0 || slot > 3) return;
    const int kind = weapons[slot];
    const WeaponInfo& info = WeaponInfoOf(kind);
    // A missile (0.08) in a slot with factor 1.5 waits 0.12 seconds.
    cooldowns[slot] = info.cooldown * cooldownFactors[slot];
    const D3DXVECTOR3 p = GetPosition();
    if (info.sound >= 0 && game) {
        // Weapon sounds pan across the play area itself.
        const float edge = world->areaMaxX > 0.0f ? world->areaMaxX : 40.0f;
        game->PlaySound(info.sound, info.soundCooldown, false, std::clamp(p.x / edge, -1.0f, 1.0f), nullptr);
    }
    if (kind == kWeaponRepulse) {
        // Above charge 1 the larger burst plays. The force is 200 times the charge clamped to
        // 1..5, within radius 25: charge 0 gives 200, 2.5 gives 500 and 7 gives 1000.
        const int burst = charge > 1.0f ? kParticleWeaponRepulseBig : kParticleWeaponRepulse;
        if (world->particleTemplates.size() > size_t(burst))
            world->particleTemplates[size_t(burst)]->Emit(&p, nullptr, nullptr, nullptr, -1, nullptr);
        world->RadialForce(p, 25.0f, std::clamp(charge, 1.0f, 5.0f) * 200.0f, false);
    } else if (charge != 0.0f) {
        // An arrowhead of shots trailing behind the leading one.
        const D3DXVECTOR3 left =
            RotateVectorByQuaternion(aimDir, QuaternionFromYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f)) * 0.5f;
        const D3DXVECTOR3 back = -aimDir * 0.5f;
        std::vector<D3DXVECTOR3> points;
        // The whole part of the charge, capped at 5, sets the shot count: 0.4 or 1.9 fires one,
        // 3.6 fires three and 7 fires five.
        switch (charge >= 5.0f ? 5 : int(charge)) {
        case 0:
        case 1: points = {p}; break;
        case 2: points = {p + left * 0.5f, p - left * 0.5f}; break;
        case 3: points = {p, p + left + back, p - left + back}; break;
        case 4: points = {p + left * 0.5f, p - left * 0.5f, p + left * 1.5f + back, p - left * 1.5f + back}; break;
        default:
            points = {p, p + left + back, p - left + back, p + left * 2.0f + back * 2.0f,
                      p - left * 2.0f + back * 2.0f};
            break;
        }
        // Each shot flies along aimDir and carries the ship's id.
        for (const D3DXVECTOR3& point : points) world->CreateBullet(kind, 1.0f, false, point, aimDir, id);
    } else {
        world->CreateBullet(kind, 1.0f, false, p, aimDir, id);
    }
    // -1 marks the first shot as not yet recorded, so the play time is stored only once.
    if (world->achievementProgress.values[kProgressFirstShot] == -1)
        world->achievementProgress.values[kProgressFirstShot] = world->secondsPlayed;
}

void DFShip::Boost(float strength)
{
    if (PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr) {
        // The push follows the aim direction, not the mesh's current heading, and the body is
        // woken so the force acts.
        body->AddForce(aimDir * strength);
        body->SetEnabled(true);
    }
    if (thrustFlame) thrustFlame->SetPlaying(true);
    thrusting = true;
    if (world->achievementProgress.values[kProgressFirstBoost] == -1)
        world->achievementProgress.values[kProgressFirstBoost] = world->secondsPlayed;
}

void DFShip::GetForward(D3DXVECTOR3& out) const
{
    D3DXQUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
    if (mesh) mesh->GetOrientation(&q, false);
    out = RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, q);
}

bool DFShip::IsFacing(const D3DXVECTOR3& point, float threshold) const
{
    D3DXVECTOR3 forward;
    GetForward(forward);
    const D3DXVECTOR3 to = point - GetPosition();
    // A point on the ship gives a zero vector whose dot is 0, so it counts as faced only for
    // thresholds at or below 0.
    const D3DXVECTOR3 unit = VectorIsZero(to) ? to : VectorNormalize(to);
    return VectorDot(unit, forward) >= threshold;
}

bool DFShip::WillFace(const PlayerCommand& command, const D3DXVECTOR3& point, float threshold) const
{
    // Any other aim kind is judged by the current facing.
    if (command.aim != AimKind::kHeading) return IsFacing(point, threshold);
    const D3DXVECTOR3 forward = RotateVectorByQuaternion({0.0f, 0.0f, 1.0f}, command.heading);
    const D3DXVECTOR3 to = point - GetPosition();
    const D3DXVECTOR3 unit = VectorIsZero(to) ? to : VectorNormalize(to);
    return VectorDot(unit, forward) >= threshold;
}

void DFShip::WriteSnapshot(MemoryFile& file)
{
    DFEntity::WriteSnapshot(file);
    // Zero-initialized, so any bytes not written below go out as zero.
    DFShipSnapshot s{};
    PutVector(s, offsetof(DFShipSnapshot, aimDir), aimDir);
    std::memcpy(s.weapons, weapons, sizeof weapons);
    std::memcpy(s.cooldownFactors, cooldownFactors, sizeof cooldownFactors);
    std::memcpy(s.cooldowns, cooldowns, sizeof cooldowns);
    s.charging = charging;
    s.wasCharging = wasCharging;
    s.charge = charge;
    s.pressWindow = pressWindow;
    s.autopilot = autopilot;
    s.turnRate = turnRate;
    s.pilotMode = pilotMode;
    s.decisionTimer = decisionTimer;
    s.modeRepeats = modeRepeats;
    PutVector(s, offsetof(DFShipSnapshot, destination), destination);
    s.targetId = targetId;
    s.bombTimer = bombTimer;
    s.thrusting = thrusting;
    s.wasThrusting = wasThrusting;
    s.exhaustTimer = exhaustTimer;
    // Follows the entity record directly; ReadSnapshot reads the same order.
    file.Write(&s, int(sizeof s));
}

void DFShip::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>&)
{
    // Applied first, so even a short ship block leaves a posed entity.
    ApplySnapshot(record);
    DFShipSnapshot s;
    // A block cut short leaves the ship as it was made.
    if (!file.ReadExact(&s, int(sizeof s))) return;
    aimDir = GetVector(s, offsetof(DFShipSnapshot, aimDir));
    std::memcpy(weapons, s.weapons, sizeof weapons);
    std::memcpy(cooldownFactors, s.cooldownFactors, sizeof cooldownFactors);
    std::memcpy(cooldowns, s.cooldowns, sizeof cooldowns);
    charging = s.charging != 0;
    wasCharging = s.wasCharging != 0;
    // The charge picks how many shots a release fires: a number of them.
    const float savedCharge = s.charge;  // out of the packed block
    // A negative or non-finite charge becomes 0, so FireWeapon's whole-part switch gets a valid
    // count; -2 becomes 0 and 4.5 stays.
    charge = std::isfinite(savedCharge) ? std::max(savedCharge, 0.0f) : 0.0f;
    pressWindow = s.pressWindow;
    autopilot = s.autopilot != 0;
    turnRate = s.turnRate;
    pilotMode = s.pilotMode;
    decisionTimer = s.decisionTimer;
    modeRepeats = s.modeRepeats;
    destination = GetVector(s, offsetof(DFShipSnapshot, destination));
    targetId = s.targetId;
    bombTimer = s.bombTimer;
    thrusting = s.thrusting != 0;
    wasThrusting = s.wasThrusting != 0;
    exhaustTimer = s.exhaustTimer;
}

// LevelHost: what a level asks of the world that plays it: the bodies its
// scripts place, the mode it is played in, and the announcement that no
// more waves come. The world implements it, so that the levels sit below it.
#pragma once

#include "core/MathTypes.h"

class LevelHost {
public:
    // An asteroid of a type (3-9, 29, 30) or an enemy of a type (11-27) with
    // its type's health and its own weapons, coming in from where the script
    // placed it.
    virtual void SpawnAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) = 0;
    virtual void SpawnEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) = 0;
    // The campaign's missions (or no shell at all), as against the challenge.
    virtual bool IsCampaignPlay() const = 0;
    // The last script of a campaign level is over: a sound, and the message
    // for that many seconds.
    virtual void AnnounceLastWave(float seconds) = 0;

protected:
    ~LevelHost() = default;
};

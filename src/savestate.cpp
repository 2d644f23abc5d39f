// The state-file sections of every module, kept together so that the whole
// layout of a state file is written down in one place.
#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "serializer.h"
#include "sfxplayer.h"
#include "video.h"

// Filled in by the save-state work.
void Logic::saveOrLoad(Serializer &ser) {}
void Resource::saveOrLoad(Serializer &ser) {}
void Video::saveOrLoad(Serializer &ser) {}
void SfxPlayer::saveOrLoad(Serializer &ser) {}
void Mixer::saveOrLoad(Serializer &ser) {}

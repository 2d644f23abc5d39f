/*
 * Keeps the mixer, resource, player, video and platform pointers it is given without using them,
 * so their objects may still be unconstructed then.
 */
#include "logic.h"

// Filled in by the script-machine work.
uint32 g_lastFrameTime = 0;

Logic::Logic(Mixer *mix, Resource *res, SfxPlayer *ply, Video *vid, SystemStub *stub)
	: _mixer(mix), _resource(res), _sfxPlayer(ply), _video(vid), _system(stub) {}
void Logic::init() {}
void Logic::startPart(uint16 partId) {}
void Logic::setupThreads() {}
void Logic::runScripts() {}
void Logic::executeScript() {}
void Logic::inp_updatePlayerVars() {}
void Logic::inp_handleSpecialKeys() {}

#include "game.h"

// Filled in by the save-state work.
void Game::processInput() {}
void Game::makeGameStateName(uint8 slot, char *buf) { buf[0] = 0; }
void Game::saveGameState(uint8 slot, const char *desc) {}
void Game::loadGameState(uint8 slot) {}

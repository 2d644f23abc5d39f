#include "bank.h"

// Filled in by the bank-file work.
Bank::Bank(const char *dataPath)
	: _copySize(0), _checksum(0), _bits(0), _bytesLeft(0), _dataPath(dataPath), _iBuf(0), _oBuf(0), _startBuf(0) {}
bool Bank::read(const MemEntry *me, uint8 *buf) { return false; }

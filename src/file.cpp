#include "file.h"

// Filled in by the file-access work.
File::File(bool gzipped) : _backend(0) {}
File::~File() {}
bool File::open(const char *filename, const char *directory, const char *mode) { return false; }
void File::close() {}
void File::seek(int32 off) {}
void File::read(void *ptr, uint32 size) {}
void File::write(const void *ptr, uint32 size) {}
bool File::ioError() const { return true; }
uint8 File::readByte() { return 0; }
uint16 File::readBE16() { return 0; }
uint32 File::readBE32() { return 0; }
void File::writeByte(uint8 b) {}
void File::writeBE16(uint16 n) {}
void File::writeBE32(uint32 n) {}

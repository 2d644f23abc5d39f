// SPDX-License-Identifier: MIT
// The layout of the catalogue file memlist.bin, read by the interpreter and
// written by the toolkit: one record per resource, then an end record.
#ifndef ORV_MEMLIST_H
#define ORV_MEMLIST_H

// Byte offsets of the fields of a record; the bytes between them are unused
// (written as zeros). Words are big-endian.
enum {
	MEMLIST_RECORD_SIZE = 20,
	MEMLIST_STATE = 0,          // byte; MEMLIST_END marks the end record
	MEMLIST_TYPE = 1,           // byte
	MEMLIST_PRIORITY = 6,       // byte
	MEMLIST_BANK = 7,           // byte; 0: stored nowhere
	MEMLIST_BANK_OFFSET = 8,    // 32-bit word
	MEMLIST_STORED_SIZE = 14,   // 16-bit word
	MEMLIST_UNPACKED_SIZE = 18, // 16-bit word; differs from the stored size when packed
	MEMLIST_END = 0xFF,
	MEMLIST_MAX_ENTRIES = 149 // records before the end record
};

#endif

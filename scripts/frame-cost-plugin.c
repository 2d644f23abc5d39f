// SPDX-License-Identifier: MIT
/* An instruction-counting plugin for qemu-user (the plugin interface of
 * QEMU 7.2, version 1), for scripts/frame-cost --arch armhf. It counts every
 * guest instruction of every thread, and each time the first instruction of
 * the function `sym` (the platform's display function, at `off` in the
 * program file) runs, it notes the count so far: one mark per displayed page.
 * At exit it writes the total and the marks, one number a line, to `out`.
 *
 * The program may be loaded anywhere (a position-independent executable):
 * the first instruction seen in `sym` tells the load address, which is a
 * whole page below it by at most the function's size (less than a page).
 *
 * Only the few declarations it needs are written out here; the plugin header
 * is not shipped with Debian's qemu-user. Build:
 *   cc -O2 -shared -fPIC -o frame-cost-plugin.so frame-cost-plugin.c
 * Run:
 *   qemu-arm -plugin ./frame-cost-plugin.so,sym=MANGLED,off=0x4448,out=counts.txt ./orv
 */
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct {
	const char *target_name;
	struct {
		int min;
		int cur;
	} version;
	bool system_emulation;
	union {
		struct {
			int smp_vcpus;
			int max_vcpus;
		} system;
	};
} qemu_info_t;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { MAX_MARKS = 1 << 20 };
static uint64_t total;
static const char *symbol;
static uint64_t offset;
static uint64_t entry; /* 0 until the load address is known */
static const char *outPath;
static uint64_t *marks;
static uint32_t numMarks;

/* Threads run at once: the counts are added atomically. */
static void tbExec(unsigned int vcpu, void *n) {
	(void)vcpu;
	__atomic_fetch_add(&total, (uint64_t)(uintptr_t)n, __ATOMIC_RELAXED);
}

static void entryExec(unsigned int vcpu, void *unused) {
	(void)vcpu;
	(void)unused;
	const uint32_t i = __atomic_fetch_add(&numMarks, 1, __ATOMIC_RELAXED);
	if (i < MAX_MARKS) {
		marks[i] = __atomic_load_n(&total, __ATOMIC_RELAXED);
	}
}

static void translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
	(void)id;
	const size_t n = qemu_plugin_tb_n_insns(tb);
	qemu_plugin_register_vcpu_tb_exec_cb(tb, tbExec, QEMU_PLUGIN_CB_NO_REGS, (void *)(uintptr_t)n);
	for (size_t i = 0; i < n; ++i) {
		struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
		const char *name = qemu_plugin_insn_symbol(insn);
		if (!name || strcmp(name, symbol) != 0) {
			continue;
		}
		const uint64_t vaddr = qemu_plugin_insn_vaddr(insn);
		if (!entry) {
			entry = ((vaddr - offset) & ~(uint64_t)4095) + offset;
		}
		if (vaddr == entry) {
			qemu_plugin_register_vcpu_insn_exec_cb(insn, entryExec, QEMU_PLUGIN_CB_NO_REGS, 0);
		}
	}
}

static void atExit(qemu_plugin_id_t id, void *unused) {
	(void)id;
	(void)unused;
	FILE *f = fopen(outPath, "w");
	if (!f) {
		return;
	}
	fprintf(f, "%" PRIu64 "\n", total);
	const uint32_t n = numMarks < MAX_MARKS ? numMarks : MAX_MARKS;
	for (uint32_t i = 0; i < n; ++i) {
		fprintf(f, "%" PRIu64 "\n", marks[i]);
	}
	fclose(f);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv) {
	(void)info;
	for (int i = 0; i < argc; ++i) {
		if (strncmp(argv[i], "sym=", 4) == 0) {
			symbol = argv[i] + 4;
		} else if (strncmp(argv[i], "off=", 4) == 0) {
			offset = strtoull(argv[i] + 4, 0, 0) & ~(uint64_t)1; /* a Thumb address has bit 0 set */
		} else if (strncmp(argv[i], "out=", 4) == 0) {
			outPath = argv[i] + 4;
		}
	}
	marks = calloc(MAX_MARKS, sizeof(*marks));
	if (!symbol || !offset || !outPath || !marks) {
		fprintf(stderr, "frame-cost-plugin: needs sym=NAME, off=ADDRESS and out=FILE\n");
		return -1;
	}
	qemu_plugin_register_vcpu_tb_trans_cb(id, translate);
	qemu_plugin_register_atexit_cb(id, atExit, 0);
	return 0;
}

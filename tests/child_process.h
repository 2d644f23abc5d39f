// SPDX-License-Identifier: MIT
// Runs a piece of a test in a child process with a deadline, so that a fault
// that would hang (a blocking open, a read that never ends) fails the test
// instead of holding the whole run.
#ifndef ORV_TESTS_CHILD_PROCESS_H
#define ORV_TESTS_CHILD_PROCESS_H

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "test_support.h"

struct ChildResult {
	bool timedOut = false;
	int status = -1; // the exit status, when the child exited
	std::string err; // what it wrote to standard error
};

// Runs body in a child that exits with body's result; kills it after seconds.
inline ChildResult runInChild(const std::function<int()> &body, int seconds = 10) {
	ChildResult r;
	std::string errPath = testsupport::tempRoot() + "/orv-child-err-XXXXXX";
	const int errFd = mkstemp(&errPath[0]);
	if (errFd < 0) {
		return r;
	}
	fflush(stdout);
	fflush(stderr);
	const pid_t pid = fork();
	if (pid == 0) {
		dup2(errFd, 2);
		_exit(body());
	}
	int status = 0;
	const time_t end = time(0) + seconds;
	while (waitpid(pid, &status, WNOHANG) == 0) {
		if (time(0) > end) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			r.timedOut = true;
			break;
		}
		usleep(10000);
	}
	if (!r.timedOut && WIFEXITED(status)) {
		r.status = WEXITSTATUS(status);
	}
	char buf[4096];
	lseek(errFd, 0, SEEK_SET);
	ssize_t n;
	while ((n = read(errFd, buf, sizeof(buf))) > 0) {
		r.err.append(buf, (size_t)n);
	}
	close(errFd);
	unlink(errPath.c_str());
	return r;
}

#endif

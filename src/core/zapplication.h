// SPDX-License-Identifier: MIT
// Stand-in for the handset framework's application object. The program only
// relies on it existing for the whole run (constructed first, destroyed last)
// and on its right to shorten the argument list, which this stand-in never uses.
#ifndef ORV_ZAPPLICATION_H
#define ORV_ZAPPLICATION_H

namespace QApplication {
enum Type { Tty = 0, GuiClient = 1, GuiServer = 2 };
}

class ZApplication {
  public:
	ZApplication(int &argc, char **argv, int type = QApplication::GuiClient) : _argc(argc), _argv(argv), _type(type) {}
	~ZApplication() {}

	int type() const {
		return _type;
	}

  private:
	ZApplication(const ZApplication &);
	ZApplication &operator=(const ZApplication &);

	int &_argc;
	char **_argv;
	int _type;
};

#endif

// SPDX-License-Identifier: MIT
#include "new_project.h"

#include "commands.h"
#include "gamedir.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvkit {

namespace {

// The project is one game part, 16000, the part every game starts in. It
// reads its palette, bytecode and shapes from catalogue entries 20, 21 and 22.
const char kManifest[] = R"(# A first game: one game part, 16000, the part every game starts in.
# The interpreter loads a part's palettes, bytecode and shapes from fixed
# catalogue entries: for 16000 they are 20, 21 and 22 (docs/manifest.md has
# the table for every part).
#
#   orvkit build manifest.txt out     makes the game directory out/
#   orv --datapath=out                plays it
#
# Names become visible to the entries below them, so the shapes come before
# the bytecode that draws them.

# The text table, copied beside the catalogue.
file texts.txt

# index name    type     prio bank format  source      storage
20      colours palette  0x10 1    palette colours.pal packed
22      shapes  shapes   0x10 1    shapes  shapes.shp  packed
21      main    bytecode 0x10 1    asm     main.asm    packed
)";

// The shapes and the script refer to these colours by position, counted from 0 across both rows: 0
// (#013) fills the sky, 2 (#235) is the ground, 4 (#F80) the lamp, 5 (#FC4) the lit lamp.
// Reordering the list recolours the scene.
const char kPalette[] = R"(# The part's palettes (docs/palettes.md): palette 0, 16 colours #RGB,
# colour 0 first. The script picks a palette with `palette N`.
palette 0
  #013 #124 #235 #346 #F80 #FC4 #FFF #8CF
  #800 #F00 #080 #0F0 #008 #00F #880 #FF0
)";

// The number after each polygon's name is its index into palette 0. The names are used again in
// main.asm as shapes.NAME, so a rename has to be made in both texts.
const char kShapes[] = R"(# The part's shapes (docs/shapes.md). Each is exported to the build as
# shapes.NAME, ready for the `draw` instruction.

# A lamp: an amber diamond, and the same lit up in yellow.
polygon lamp 4
  0,-20 14,0 0,20 -14,0
end

polygon lamp_lit 5
  0,-26 18,0 0,26 -18,0
end

# The ground the lamp stands on.
polygon ground 2
  0,0 240,0 240,30 0,30
end
)";

// The fill comes before the draws because it covers the whole page, and the ground before the lamp
// so that the lamp lies on top. Without the jump to `words`, the unlit path would run on into
// `lit` and draw both lamps.
const char kAssembly[] = R"(; Part 16000 (docs/assembly.md). Thread 0 starts at the first instruction.
; Every frame it draws the scene into page 1 and shows it; while the action
; key (Return) is held, the lamp is lit.

start:
        seti VAR_DISPLAY_DELAY, 2       ; a frame lasts at least 2 x 20 ms
        palette 0

frame:
        selectpage 1                    ; draw into page 1
        fillpage 1, 0                   ; the sky: colour 0
        draw shapes.ground, 160, 180
        jeq VAR_INPUT_BUTTON, 1, lit
        draw shapes.lamp, 160, 100
        jmp words
lit:
        draw shapes.lamp_lit, 160, 100
words:
        text 0x001, 14, 40, 6           ; text 1 at column 14 (x 112), y 40, colour 6
        text 0x002, 9, 150, 7
        display 1                       ; show page 1
        yield                           ; this thread is done for this frame
        jmp frame
)";

// The ids are the ones the two `text` instructions in main.asm ask for.
const char kTexts[] = R"(# The game's texts (docs/texts.md): an id, one blank, the text.
0x001 HELLO, LAMP
0x002 HOLD RETURN TO LIGHT IT
)";

} // namespace

const std::vector<ProjectFile> &newProjectFiles() {
	// Built once, on the first call. The names must match the sources in the manifest text, and
	// the same list drives writing, cleanup and the printed summary.
	static const std::vector<ProjectFile> files = {
	    {"manifest.txt", kManifest}, {"colours.pal", kPalette}, {"shapes.shp", kShapes},
	    {"main.asm", kAssembly},     {"texts.txt", kTexts},
	};
	return files;
}

bool writeNewProject(const std::string &dir, std::string &err) {
	namespace fs = std::filesystem;
	std::error_code ec;
	const fs::path root(dir);
	// The link itself is examined, not its target, so a symbolic link is refused below even when
	// it points to an empty directory. If the status cannot be read, the path counts as absent and
	// creating it reports the error.
	const fs::file_status st = fs::symlink_status(root, ec);
	bool made = false;
	if (fs::exists(st)) {
		if (!fs::is_directory(st)) {
			err = "'" + dir + "' exists and is not a directory";
			return false;
		}
		if (!fs::is_empty(root, ec) || ec) {
			err = "'" + dir + "' exists and is not empty";
			return false;
		}
	} else {
		if (!fs::create_directories(root, ec) || ec) {
			err = "cannot make directory '" + dir + "': " + ec.message();
			return false;
		}
		// Remembered for the cleanup: a directory that was already there must survive a failure.
		made = true;
	}
	for (const ProjectFile &f : newProjectFiles()) {
		const std::string text(f.text);
		const std::vector<uint8_t> bytes(text.begin(), text.end());
		if (!writeFileBytes((root / f.name).string(), bytes, err)) {
			// Leave the directory as it was: empty, or not there at all.
			for (const ProjectFile &g : newProjectFiles()) {
				// This also covers files not yet written, since removing a missing file is no
				// error. Results go to ec and are ignored, leaving the reason for the failure in
				// err.
				fs::remove(root / g.name, ec);
			}
			if (made) {
				// Comes after the files, because remove only deletes an empty directory.
				fs::remove(root, ec);
			}
			return false;
		}
	}
	return true;
}

// Returns 0 for help or success, 1 when the project could not be written and 2 for a wrong
// argument count. argv[0] is already DIR, not the command name.
int cmdNew(int argc, char **argv) {
	const char *usage = "new DIR";
	if (wantsHelp(argc, argv)) {
		std::printf("Usage: orvkit %s\n\n"
		            "Writes a small, complete game project into DIR (a new or empty directory):\n"
		            "a manifest and the palette, shapes, bytecode and text table it names. Build\n"
		            "it with 'orvkit build DIR/manifest.txt OUT' and play it with\n"
		            "'orv --datapath=OUT'. docs/tutorial.md goes on from there.\n",
		            usage);
		return 0;
	}
	if (argc != 1) {
		std::fprintf(stderr, "Usage: orvkit %s\n", usage);
		return 2;
	}
	std::string err;
	if (!writeNewProject(argv[0], err)) {
		std::fprintf(stderr, "orvkit: %s\n", err.c_str());
		return 1;
	}
	std::printf("wrote a new game project into %s:\n", argv[0]);
	for (const ProjectFile &f : newProjectFiles()) {
		std::printf("  %s\n", f.name);
	}
	// The suggested output lies inside the project: for DIR `demo` it is demo/out.
	std::printf("build it:  orvkit build %s/manifest.txt %s/out\nplay it:   orv --datapath=%s/out\n", argv[0], argv[0],
	            argv[0]);
	return 0;
}

} // namespace orvkit

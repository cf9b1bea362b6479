#pragma once
// A look at the running program without a person at the screen: when LUMVARD_SNAPSHOT_DIR is set,
// the whole screen is saved as a PNG into that directory shortly after each top-level window shows
// ("01-TFAbout.png", "02-TFPass.png", ...). Nothing happens when the variable is unset.
// With LUMVARD_SNAPSHOT_UNTIL naming a window as well, the About box closes after its picture and
// the program ends (exit code 0, "reached NAME" on standard output) once that window has shown:
// how an unattended run checks that an installation starts up to, say, the login (TFPass).
namespace lumvard::shell {

void installSnapshotHook();

} // namespace lumvard::shell

// The association of ".apk" and the bundle extensions ".apks", ".xapk" and ".apkm"
// with this program file, under the machine-wide and the per-user class keys.
#pragma once

// on: makes this program the opener of those files under both class roots (the
// machine-wide one only where the process may write it). off: removes the program's
// class and what it wrote for each extension. Either way the shell is told. Registry steps that
// fail are skipped without a message.
void SetFileAssociation(bool on);

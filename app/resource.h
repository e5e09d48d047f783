// Resource ids of the program file.
#pragma once
#define IDD_QUOMAPKINSTALLER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_ABOUTUS 129

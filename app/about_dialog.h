// CAboutUsDlg: the about box; everything it shows comes from the skin.
#pragma once
#include "dialog_base.h"
#include "skin.h"

class CAboutUsDlg : public DialogBase {
public:
    explicit CAboutUsDlg(SkinSurface* skin);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    SkinSurface* skin_;
    SkinRef root_ = nullptr;
    SkinRef closeButton_ = nullptr;
};

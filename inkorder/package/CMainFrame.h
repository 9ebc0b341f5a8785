// Version 1 of the cartridge package popup (template 120): the package picture chosen by the
// ink's colour.
#pragma once
#include "CMainFrameBase.h"

namespace inkorder {

class CMainFrame : public CMainFrameBase {
public:
    static constexpr WORD IDD = 120;
    explicit CMainFrame(const PackagePopupArgs& args) : CMainFrameBase(IDD, args) {}

protected:
    BOOL SelectInkInfo() override;
};

}  // namespace inkorder

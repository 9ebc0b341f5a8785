#include "DemoScenario.h"

const std::vector<DemoStep>& DemoSteps() {
    // IQ: remaining ink of black, cyan, magenta and yellow in hexadecimal percent.
    static const std::vector<DemoStep> steps = {
        {"ready", "ST:04;IQ:50463C28;"},
        {"printing", "ST:03;IQ:4F453B27;", "doc=Holiday photos;steps=8;pages=8"},
        {"ink running low", "ST:04;WR:10;IQ:4E440A26;"},
        {"paper out", "ST:00;ER:06;IQ:4E440A26;"},
        {"paper jam", "ST:00;ER:04;IQ:4E440A26;"},
        {"switched off", ""},
        {"back on", "ST:04;IQ:4E440A26;"},
    };
    return steps;
}

tqsim::PrinterSimulatorScript DemoScript(const std::wstring& printer, const DemoStep& step) {
    tqsim::PrinterSimulatorScript script;
    auto& sim = script.Printer(printer)
                    .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;")
                    .Channel(0x10000005, 0x0007);
    if (step.fields.empty()) {
        sim.Rule("TQGetStatus", "result -1");
        sim.Status(tqsim::TextBytes("@BDC ST\r\nST:04;\f"));
    } else {
        sim.Status(tqsim::TextBytes("@BDC ST\r\n" + step.fields + "\f"));
    }
    return script;
}

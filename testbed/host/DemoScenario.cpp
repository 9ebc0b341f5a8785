#include "DemoScenario.h"

const std::vector<DemoStep>& DemoSteps() {
    // A printer of the sample model (four inks) answers with the levels of its inks in
    // hexadecimal percent (IQ) and their cartridge codes (INK), in the positions of the driver's
    // ink tables: black 1, cyan 3, light cyan 6, magenta 4. Warning 16 + i: ink i runs low.
    static const std::string inks = "INK:0001,0003,0006,0004;";
    static const std::vector<DemoStep> steps = {
        {"ready", "ST:04;IQ:50463C28;" + inks},
        {"printing", "ST:03;IQ:4F453B27;" + inks, "doc=Holiday photos;steps=8;pages=8"},
        {"ink running low", "ST:04;WR:12;IQ:4E440A26;" + inks},
        {"paper out", "ST:00;ER:06;IQ:4E440A26;" + inks},
        {"paper jam", "ST:00;ER:04;IQ:4E440A26;" + inks},
        {"switched off", ""},
        {"back on", "ST:04;IQ:4E440A26;" + inks},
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

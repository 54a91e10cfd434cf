#include "Campaign.h"

#include "FaultExplanations.h"
#include "HostFiles.h"
#include "Judge.h"
#include "RunnerProcess.h"

#include <string>

namespace campaign {

int checkRunner(const Setup &setup, std::string &why)
{
    const std::string base = setup.workDir + "/reference";
    RunEnd end = spawnAndWait(runnerCommand(setup, base, {}), setup.timeoutSeconds);
    std::string rec;
    readFile(base + ".rec", rec);
    if (!setup.keepFiles)
        removeRunFiles(base);
    switch (end.kind) {
    case RunEnd::Jump:
        if (const char *problem = recordProblem(rec)) {
            why = "environment: " + hostio::printableName(setup.fwprogHost) + ": did not complete a clean run: " + problem;
            return 3;
        }
        return 0;   // its verdict is the scenarios' to judge
    case RunEnd::BadInput:
        // The runner's own refusal (of the payload, say) is bad input; a
        // program that refuses the runner's options is no runner.
        if (startsWith(end.text, "fwprog-host: ")) {
            why = end.text;
            return 2;
        }
        why = "environment: " + hostio::printableName(setup.fwprogHost) + ": not a host runner: it refused a clean run: " +
              (end.text.empty() ? "exit status 2" : end.text);
        return 3;
    case RunEnd::NotStarted:
    case RunEnd::Environment:
        why = "environment: " + end.text;
        return 3;
    case RunEnd::PowerCut:
    case RunEnd::Other:
    case RunEnd::Hung:
        break;
    }
    why = "environment: " + hostio::printableName(setup.fwprogHost) + ": did not complete a clean run: " + end.text;
    if (end.exitStatus >= 0 && end.text.find("exit status") == std::string::npos)
        why += " (exit status " + std::to_string(end.exitStatus) + ")";
    return 3;
}

Outcome runScenario(const Scenario &s, const Setup &setup)
{
    Outcome o;
    o.index = s.index;
    Judge j(s, setup, o);
    j.run();
    return o;
}

} // namespace campaign

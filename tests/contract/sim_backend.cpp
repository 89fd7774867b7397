// The simulated desktop in the contract table: a fresh desktop of 64 x 48 pixels for each case,
// its folders named as on a Windows machine. It never waits for a refresh.
#include "contract_backend.h"
#include "platform/sim/sim_desktop.h"

namespace vt::contract {
namespace {

class SimBackend final : public ContractBackend {
public:
    explicit SimBackend(int depth) : m_desktop({64, 48, depth}) {
        m_desktop.SetWindowsDirectory("C:\\WINDOWS");
        m_desktop.SetSystemDirectory("C:\\WINDOWS\\SYSTEM32");
    }
    WindowServices& Win() override { return m_desktop; }
    DisplayServices& Gdi() override { return m_desktop; }
    void AddForeignWindow(const std::string& title) override { m_desktop.AddWindow(title); }
    int64_t PacingPeriodNs() override { return 0; }

private:
    SimDesktop m_desktop;
};

class SimFactory final : public ContractBackendFactory {
public:
    const char* Name() const override { return "sim"; }
    std::unique_ptr<ContractBackend> Make(int depth, std::string*) const override {
        return std::make_unique<SimBackend>(depth == 0 ? 24 : depth);
    }
    const char* Lacks(Clause) const override { return nullptr; }
};

}  // namespace

std::vector<const ContractBackendFactory*> ContractBackends() {
    static const SimFactory sim;
    return {&sim};
}

}  // namespace vt::contract

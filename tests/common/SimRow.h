#pragma once

// Several simulated modules for one test, each on its own pseudo-terminal.

#include "ModSim.h"

#include <QStringList>

#include <memory>
#include <vector>

// A set of simulators started together; --port options for all of them.
class SimRow
{
public:
    ModSim &add(const QStringList &args = {})
    {
        m_sims.push_back(std::make_unique<ModSim>(args));
        return *m_sims.back();
    }
    bool start()
    {
        for (const auto &sim : m_sims)
            if (!sim->start())
                return false;
        return true;
    }
    ModSim &at(int index) { return *m_sims.at(size_t(index)); }
    QStringList port_options() const
    {
        QStringList options;
        for (const auto &sim : m_sims)
            options << "--port" << sim->device();
        return options;
    }

private:
    std::vector<std::unique_ptr<ModSim>> m_sims;
};

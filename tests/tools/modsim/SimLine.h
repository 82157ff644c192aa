#pragma once

// A started simulator with a client connected to its device.

#include "ModSim.h"
#include "SimClient.h"

#include <memory>

class SimLine
{
public:
    explicit SimLine(const QStringList &args) : sim(args) {}

    bool open()
    {
        if (!sim.start())
            return false;
        client = std::make_unique<SimClient>(sim.device());
        return client->open();
    }

    ModSim sim;
    std::unique_ptr<SimClient> client;
};

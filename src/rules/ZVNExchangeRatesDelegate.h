// What the exchange rates tell the one who shows them (the multi-selection slip): new rates were stored.
#pragma once

class ZVNExchangeRatesDelegate
{
public:
    virtual ~ZVNExchangeRatesDelegate() = default;
    // Rebuild whatever shows converted amounts or the date of the rates. Called on the main thread.
    virtual void updateFields() = 0;
};

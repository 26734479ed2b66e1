#pragma once

// Members of the data module: the room board's data.
class DMBoard {
public:
    DMBoard() = default;
    virtual ~DMBoard() = default;
};

#pragma once

// Members of the main window: the room board's tiles.
class PrincipalBoard {
public:
    PrincipalBoard() = default;
    virtual ~PrincipalBoard() = default;
};

#pragma once
// Port translation: the routing trees of the design are made to reach the
// top-level routing-graph ports of the blocks they connect.
class FITCC_ENV;

class KORVA_PORT_TRANSLATION_MGR {
public:
    explicit KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env) : m_env(env) {}
    bool perform_port_translation();

private:
    FITCC_ENV* m_env;
};

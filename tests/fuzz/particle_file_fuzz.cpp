// Particle files as the game loads them: the property list, its settings and its embedded
// picture, then the system run and drawn for a few frames.
#include <cstdint>
#include <string>

#include "engine/particles/particle_system_quad.h"
#include "engine/render/draw_list.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("fuzz.plist", data, size);
    mt::RefPtr<mt::ParticleSystemQuad> system = mt::ParticleSystemQuad::create(path);
    if (system) {
        for (int i = 0; i < 3; ++i) system->update(0.25f);
        mt::DrawList list;
        mt::Node::drawTree(system.get(), list);
        system->stopSystem();
        system->update(1.f);
        system->resetSystem();
        system->update(1.f / 30.f);
    }
    fuzz::frames(1);  // the autorelease pool
    return 0;
}

#!/usr/bin/env python3
"""Writes the placeholder particle files (XML property lists) and scene files (our JSON scene
format, docs/scene-file-format.md) into assets/pack/. Run it again after changing a layout;
the outputs are committed so that the build only copies them.

    python3 assets/pack-tools/make_fx_files.py
"""
import base64
import gzip
import json
import math
import os
import struct
import zlib

PACK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pack")
FPS = 60


# ----------------------------------------------------------------------------- pictures

def png_bytes(w, h, pixel):
    """A straight-alpha RGBA PNG; pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def soft_spark(size):
    """White, bright in the middle, fading to transparent at the rim, with four short rays."""
    c = (size - 1) / 2.0

    def pixel(x, y):
        dx, dy = abs(x - c), abs(y - c)
        d = math.hypot(dx, dy) / c
        glow = max(0.0, 1.0 - d) ** 1.5
        ray = max(0.0, 1.0 - min(dx, dy) / 1.5) * max(0.0, 1.0 - d)
        a = min(1.0, glow + ray)
        return (255, 255, 255, int(round(a * 255)))

    return png_bytes(size, size, pixel)


# ----------------------------------------------------------------------------- particle files

def plist(settings):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key in sorted(settings):
        value = settings[key]
        lines.append("\t<key>%s</key>" % key)
        if isinstance(value, str):
            lines.append("\t<string>%s</string>" % value)
        elif isinstance(value, int):
            lines.append("\t<integer>%d</integer>" % value)
        else:
            lines.append("\t<real>%s</real>" % repr(float(value)))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def colour(prefix, r, g, b, a):
    return {prefix + "Red": r, prefix + "Green": g, prefix + "Blue": b, prefix + "Alpha": a}


def particle_base(**kw):
    s = {
        "emitterType": 0, "duration": -1.0, "maxParticles": 50, "particleLifespan": 1.0,
        "particleLifespanVariance": 0.0, "angle": 90.0, "angleVariance": 0.0, "speed": 0.0,
        "speedVariance": 0.0, "gravityx": 0.0, "gravityy": 0.0, "radialAcceleration": 0.0,
        "radialAccelVariance": 0.0, "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
        "sourcePositionx": 0.0, "sourcePositiony": 0.0, "sourcePositionVariancex": 0.0,
        "sourcePositionVariancey": 0.0, "startParticleSize": 20.0, "startParticleSizeVariance": 0.0,
        "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
        "blendFuncSource": 770, "blendFuncDestination": 1,
    }
    s.update(colour("startColor", 1.0, 1.0, 1.0, 1.0))
    s.update(colour("startColorVariance", 0.0, 0.0, 0.0, 0.0))
    s.update(colour("finishColor", 1.0, 1.0, 1.0, 0.0))
    s.update(colour("finishColorVariance", 0.0, 0.0, 0.0, 0.0))
    s.update(kw)
    return s


def particle_files():
    files = {}
    # Touch sparkle: a short golden burst; the picture travels inside the file.
    sparkle = particle_base(
        duration=0.25, maxParticles=40, emissionRate=160.0, particleLifespan=0.5,
        particleLifespanVariance=0.2, angleVariance=180.0, speed=120.0, speedVariance=40.0,
        gravityy=-120.0, radialAcceleration=-40.0, startParticleSize=20.0,
        startParticleSizeVariance=5.0, finishParticleSize=10.0)
    sparkle.update(colour("startColor", 1.0, 0.85, 0.3, 1.0))
    sparkle.update(colour("startColorVariance", 0.0, 0.15, 0.2, 0.0))
    sparkle.update(colour("finishColor", 1.0, 0.6, 0.2, 0.0))
    sparkle["textureImageData"] = base64.b64encode(gzip.compress(soft_spark(32), mtime=0)).decode("ascii")
    files["particle_texture.plist"] = sparkle

    # Loading panel: endless slow twinkles over the title board (560 x 300).
    title = particle_base(
        maxParticles=60, emissionRate=40.0, particleLifespan=1.2, particleLifespanVariance=0.4,
        angleVariance=30.0, speed=20.0, speedVariance=10.0, sourcePositionVariancex=230.0,
        sourcePositionVariancey=110.0, startParticleSize=24.0, startParticleSizeVariance=8.0,
        finishParticleSize=6.0, textureFileName="star.png")
    title.update(colour("startColor", 1.0, 0.95, 0.6, 1.0))
    title.update(colour("finishColor", 1.0, 0.8, 0.4, 0.0))
    files["Adloading/title.plist"] = title

    # Splash podium: one second of confetti thrown up and falling back.
    podium = particle_base(
        duration=1.0, maxParticles=150, emissionRate=150.0, particleLifespan=1.5,
        particleLifespanVariance=0.5, angleVariance=40.0, speed=300.0, speedVariance=80.0,
        gravityy=-400.0, sourcePositionVariancex=120.0, startParticleSize=18.0,
        startParticleSizeVariance=6.0, finishParticleSize=10.0, blendFuncDestination=771,
        textureFileName="star.png")
    podium.update(colour("startColor", 0.8, 0.5, 0.5, 1.0))
    podium.update(colour("startColorVariance", 0.2, 0.5, 0.5, 0.0))
    podium.update(colour("finishColor", 0.8, 0.5, 0.5, 0.2))
    podium.update(colour("finishColorVariance", 0.2, 0.5, 0.5, 0.0))
    files["particles/onPodium.plist"] = podium

    # Splash candies: a ring spiralling outwards (radius mode).
    candy = particle_base(
        emitterType=1, duration=1.5, maxParticles=80, emissionRate=60.0, particleLifespan=1.5,
        particleLifespanVariance=0.3, angleVariance=180.0, maxRadius=40.0, maxRadiusVariance=10.0,
        minRadius=260.0, minRadiusVariance=40.0, rotatePerSecond=90.0, rotatePerSecondVariance=30.0,
        startParticleSize=26.0, startParticleSizeVariance=6.0, finishParticleSize=12.0,
        blendFuncDestination=771, textureFileName="star.png")
    candy.update(colour("startColor", 1.0, 0.5, 0.7, 1.0))
    candy.update(colour("startColorVariance", 0.0, 0.3, 0.3, 0.0))
    candy.update(colour("finishColor", 1.0, 0.7, 0.9, 0.0))
    files["particles/candy_0.plist"] = candy
    return files


# ----------------------------------------------------------------------------- scene files

def node(name, position=None, children=None, **kw):
    n = {"type": "node", "name": name}
    if position is not None:
        n["position"] = list(position)
    n.update(kw)
    if children:
        n["children"] = children
    return n


def sprite(name, file, position, children=None, **kw):
    n = {"type": "sprite", "name": name, "file": file, "position": list(position)}
    n.update(kw)
    if children:
        n["children"] = children
    return n


def root(children):
    # Placed by the game at (480, 320) with anchor (0.5, 0.5): root space is design space.
    return node("root", (0, 0), children, size=[960, 640])


def scene_file(tree, animations, tracks):
    return {"format": "meadowtale-scene", "version": 1, "root": tree,
            "timeline": {"fps": FPS, "animations": [{"name": n, "start": s, "end": e} for n, s, e in animations],
                         "tracks": tracks}}


def seconds(s):
    return int(round(s * FPS))


def splash():
    tree = root([
        sprite("background", "splash/bg.png", (480, 320), z=-1),
        sprite("podium", "splash/podium.png", (480, -60), z=1),
        sprite("logo", "splash/logo.png", (480, 400), z=2, scale=0.0, opacity=0),
        sprite("maker", "splash/maker.png", (480, 150), z=2, opacity=0),
    ])
    end = seconds(3.0)
    tracks = [
        {"node": "podium", "position": [[0, 480, -60], [seconds(0.6), 480, 230]]},
        {"node": "logo",
         "scale": [[0, 0, 0], [seconds(0.5), 0, 0], [seconds(1.0), 1.2, 1.2], [seconds(1.3), 1, 1]],
         "opacity": [[0, 0], [seconds(0.5), 0], [seconds(0.9), 255]],
         "rotation": [[seconds(0.5), -20], [seconds(1.3), 0], [seconds(2.2), 0], [seconds(2.5), 6], [end, 0]]},
        {"node": "maker", "opacity": [[0, 0], [seconds(1.4), 0], [seconds(2.0), 255]],
         "position": [[seconds(1.4), 480, 110], [seconds(2.0), 480, 150]]},
    ]
    return scene_file(tree, [("timeLineSN", 0, end)], tracks)


def main_ad():
    # Advertisement 600 x 400 in the middle; its cross on the top right corner.
    ad_on, ad_off = (480, 330), (480, 1000)
    modal_on, modal_off = (0, 0), (0, 700)
    tree = root([
        sprite("ad", "mainAd/ad.png", ad_off, opacity=0, z=2, children=[
            sprite("cross", "mainAd/cross.png", (580, 380)),
        ]),
        sprite("newImg", "mainAd/newImg.png", (90, 95), z=1, children=[
            sprite("newAppImages", "mainAd/newAppImages.png", (75.9, 85.76)),
        ]),
        sprite("privacyBtn", "mainAd/privacyBtn.png", (890, 40), z=1),
        # At the root's origin and unscaled while shown: the panel's buttons are hit-tested in
        # root coordinates.
        node("modal", modal_off, z=3, size=[960, 640], children=[
            sprite("panel", "mainAd/policyPanel.png", (480, 320)),
            sprite("cross", "mainAd/cross.png", (800, 520)),
            sprite("link", "mainAd/link.png", (13, 220), anchor=[0, 0]),
            sprite("btnOk", "mainAd/btnOk.png", (480, 150)),
        ]),
    ])
    # Each animation has frames of its own (they share no boundary frame): playing one changes
    # only what it keys.
    t = seconds(0.5)
    a_in, a_out, p_in, p_out = (0, t), (t + 1, 2 * t + 1), (2 * t + 2, 3 * t + 2), (3 * t + 3, 4 * t + 3)
    anims = [("adIncoming", *a_in), ("adOutGoing", *a_out), ("policyInComing", *p_in), ("policyOutGoing", *p_out)]
    tracks = [
        {"node": "ad",
         "position": [[a_in[0], *ad_off], [a_in[1], *ad_on], [a_out[0], *ad_on], [a_out[1], *ad_off]],
         "opacity": [[a_in[0], 0], [a_in[1], 255], [a_out[0], 255], [a_out[1], 0]]},
        {"node": "modal",
         "position": [[p_in[0], *modal_off], [p_in[1], *modal_on], [p_out[0], *modal_on], [p_out[1], *modal_off]]},
    ]
    return scene_file(tree, anims, tracks)


def exit_menu(land):
    # Closed pose far above the screen: the dialog sits in the scene layer, which is squeezed
    # below the banner, so it must stay out of sight even at half height.
    on, off = (480, 320), (480, 1700)
    if land:
        # 800 x 560: two 200 x 200 promotion tiles above rate-us, yes and no.
        buttons = [
            sprite("exitAd_0", "exitMenu/tiles.png", (250, 340), rect=[0, 0, 200, 200]),
            sprite("exitAd_1", "exitMenu/tiles.png", (550, 340), rect=[200, 0, 200, 200]),
            sprite("rateus", "exitMenu/rateus.png", (400, 170)),
            sprite("yes", "exitMenu/yes.png", (220, 70)),
            sprite("no", "exitMenu/no.png", (580, 70)),
        ]
        panel = sprite("text", "exitMenu/panelLand.png", off, children=buttons)
    else:
        # 600 x 400: the question above yes and no.
        buttons = [sprite("yes", "exitMenu/yes.png", (170, 90)), sprite("no", "exitMenu/no.png", (430, 90))]
        panel = sprite("text", "exitMenu/panel.png", off, children=buttons)
    t = seconds(0.5)
    tracks = [{"node": "text", "position": [[0, *off], [t, *on], [t + 1, *on], [2 * t + 1, *off]]}]
    return scene_file(root([panel]), [("exitIn", 0, t), ("exitOut", t + 1, 2 * t + 1)], tracks)


def to_json(value, indent=""):
    """Pretty JSON that keeps lists of numbers (a point, a keyframe) on one line."""
    inner = indent + "  "
    if isinstance(value, dict):
        items = ['%s%s: %s' % (inner, json.dumps(k), to_json(v, inner)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    if isinstance(value, list):
        flat = all(not isinstance(v, (dict, list)) for v in value)
        if flat or all(isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v) for v in value):
            if flat or len(value) <= 4:
                return "[" + ", ".join(to_json(v) for v in value) + "]"
        return "[\n" + ",\n".join(inner + to_json(v, inner) for v in value) + "\n" + indent + "]"
    return json.dumps(value)


def write(name, text):
    path = os.path.join(PACK, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    for name, settings in particle_files().items():
        write(name, plist(settings))
    for name, doc in (("splashLandOrw.csb", splash()), ("mainAd.csb", main_ad()),
                      ("exitMenu.csb", exit_menu(False)), ("exitMenuLand.csb", exit_menu(True))):
        write(name, to_json(doc) + "\n")


if __name__ == "__main__":
    main()

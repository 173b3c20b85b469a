#!/usr/bin/env python3
"""Builds the five file-type icon models under assets/.

Run from anywhere:  python3 tools/make_icons.py
Output is deterministic, so rerunning it on an unchanged script leaves the
committed OBJ files byte-for-byte identical.

Every model is made of closed solids (boxes, extruded outlines, swept tubes
with caps, spheres), wound counter-clockwise seen from outside, with one
normal per corner: flat on flat faces, smooth across curved ones.  Models are
centred on the origin and kept well inside +-1.5 units, because the icon view
turns them about two axes in front of a camera that sees about +-1.86 units.

Curves get only as many segments as the icon's size shows: every chord stays
within a third of a pixel of its arc, and coordinates are written to 1/10000
of a unit (1/200 of a pixel).  More would only make the files longer to read
at start-up, with nothing more to see.
"""

import math
import os
import sys

# ---------------------------------------------------------------- vectors

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1],
            a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(dot(a, a))
    if length == 0.0:
        raise ValueError("zero-length vector")
    return mul(a, 1.0 / length)


def rot_z(p, angle):
    c, s = math.cos(angle), math.sin(angle)
    return (c * p[0] - s * p[1], s * p[0] + c * p[1], p[2])


def rot_y(p, angle):
    c, s = math.cos(angle), math.sin(angle)
    return (c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2])


# ---------------------------------------------------------------- detail

# The icon view draws a 200-pixel square through a 45-degree camera 4.5 units
# from the origin, so one unit at the origin is about 54 pixels.
PIXELS_PER_UNIT = 200.0 / (2.0 * 4.5 * math.tan(math.radians(22.5)))
CHORD_TOLERANCE = (1.0 / 3.0) / PIXELS_PER_UNIT


def steps(radius, degrees, minimum=3):
    """Segments for an arc of `radius` over `degrees`, so that no chord
    departs from the arc by more than CHORD_TOLERANCE."""
    if radius <= CHORD_TOLERANCE:
        return minimum
    per_step = 2.0 * math.degrees(math.acos(1.0 - CHORD_TOLERANCE / radius))
    return max(minimum, int(math.ceil(degrees / per_step - 1e-9)))


# ---------------------------------------------------------------- mesh

class Mesh:
    """Triangles with a normal per corner; positions and normals are shared
    by value when the OBJ is written."""

    def __init__(self):
        self.tris = []  # ((p0, n0), (p1, n1), (p2, n2))

    def tri(self, p0, p1, p2, n0=None, n1=None, n2=None):
        face = norm(cross(sub(p1, p0), sub(p2, p0)))
        n0 = n0 or face
        n1 = n1 or face
        n2 = n2 or face
        self.tris.append(((p0, n0), (p1, n1), (p2, n2)))

    def quad(self, p0, p1, p2, p3, normals=None):
        """p0..p3 counter-clockwise seen from the side the face looks at."""
        if normals is None:
            self.tri(p0, p1, p2)
            self.tri(p0, p2, p3)
        else:
            n0, n1, n2, n3 = normals
            self.tri(p0, p1, p2, n0, n1, n2)
            self.tri(p0, p2, p3, n0, n2, n3)

    def transform(self, fn_point, fn_normal, start=0):
        """Applies a rigid transform to the triangles added since `start`."""
        for i in range(start, len(self.tris)):
            self.tris[i] = tuple((fn_point(p), fn_normal(n))
                                 for p, n in self.tris[i])

    def bounds(self):
        pts = [p for t in self.tris for p, _ in t]
        lo = tuple(min(p[k] for p in pts) for k in range(3))
        hi = tuple(max(p[k] for p in pts) for k in range(3))
        return lo, hi

    def recentre(self):
        """Moves the bounding box's centre to the origin, so the icon turns in
        place instead of wobbling."""
        lo, hi = self.bounds()
        c = tuple((lo[k] + hi[k]) * 0.5 for k in range(3))
        self.transform(lambda p: sub(p, c), lambda n: n)

    def write_obj(self, path, title):
        def key(v):
            # Rounding first makes vertices met from different primitives
            # share one entry and keeps the text stable across platforms.
            return tuple(0.0 if abs(round(x, 4)) == 0.0 else round(x, 4)
                         for x in v)

        vindex, nindex = {}, {}
        vlist, nlist, faces = [], [], []
        for t in self.tris:
            corner = []
            for p, n in t:
                kp = key(p)
                kn = key(norm(n))
                if kp not in vindex:
                    vindex[kp] = len(vlist) + 1
                    vlist.append(kp)
                if kn not in nindex:
                    nindex[kn] = len(nlist) + 1
                    nlist.append(kn)
                corner.append((vindex[kp], nindex[kn]))
            if len({v for v, _ in corner}) < 3:
                raise ValueError("%s: a triangle loses a corner to rounding" % path)
            faces.append(["%d//%d" % c for c in corner])

        lines = ["# %s" % title,
                 "# Generated by tools/make_icons.py; edit that script, not this file.",
                 "# %d vertices, %d normals, %d triangles" %
                 (len(vlist), len(nlist), len(faces))]
        lines += ["v %.4f %.4f %.4f" % v for v in vlist]
        lines += ["vn %.4f %.4f %.4f" % n for n in nlist]
        lines += ["f " + " ".join(c) for c in faces]
        with open(path, "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
        return len(faces)


# ---------------------------------------------------------------- solids

def box(m, centre, size):
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    x0, x1 = cx - hx, cx + hx
    y0, y1 = cy - hy, cy + hy
    z0, z1 = cz - hz, cz + hz
    m.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1))  # +z
    m.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0))  # -z
    m.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1))  # +x
    m.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0))  # -x
    m.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0))  # +y
    m.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1))  # -y


def polygon_area(poly):
    a = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        a += x0 * y1 - x1 * y0
    return a * 0.5


def triangulate(poly):
    """Ear clipping of a simple counter-clockwise polygon; returns index
    triples, counter-clockwise."""
    idx = list(range(len(poly)))
    out = []

    def inside(p, a, b, c):
        def side(u, v, w):
            return (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0])
        return side(a, b, p) >= 0 and side(b, c, p) >= 0 and side(c, a, p) >= 0

    guard = 0
    while len(idx) > 3:
        guard += 1
        if guard > 10000:
            raise ValueError("polygon could not be triangulated")
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = poly[i0], poly[i1], poly[i2]
            if (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) <= 1e-12:
                continue
            if any(inside(poly[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            out.append((i0, i1, i2))
            idx.pop(k)
            break
    out.append(tuple(idx))
    return out


def extrude(m, poly, z0, z1, smooth_deg=0.0):
    """Prism of a simple XY outline between z0 < z1.  Side walls are shaded
    smooth across outline corners flatter than `smooth_deg`, flat otherwise,
    so arcs in an outline look round while real corners stay sharp."""
    if polygon_area(poly) < 0:
        poly = list(reversed(poly))
    n = len(poly)
    for a, b, c in triangulate(poly):
        pa, pb, pc = poly[a], poly[b], poly[c]
        m.tri((pa[0], pa[1], z1), (pb[0], pb[1], z1), (pc[0], pc[1], z1))
        m.tri((pa[0], pa[1], z0), (pc[0], pc[1], z0), (pb[0], pb[1], z0))

    edge_n = []
    for i in range(n):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
        edge_n.append(norm((y1 - y0, -(x1 - x0), 0.0)))
    cos_lim = math.cos(math.radians(smooth_deg)) if smooth_deg > 0 else 2.0

    def corner_normal(vertex, edge):
        # Normal at `vertex` for the wall of `edge`, blended with the
        # neighbouring wall when the outline bends only a little there.
        other = edge - 1 if vertex == edge else (edge + 1) % n
        if dot(edge_n[edge], edge_n[other]) >= cos_lim:
            return norm(add(edge_n[edge], edge_n[other]))
        return edge_n[edge]

    for i in range(n):
        j = (i + 1) % n
        (x0, y0), (x1, y1) = poly[i], poly[j]
        ni, nj = corner_normal(i, i), corner_normal(j, i)
        m.quad((x0, y0, z0), (x1, y1, z0), (x1, y1, z1), (x0, y0, z1),
               (ni, nj, nj, ni))


def inset_polygon(poly, d):
    """Moves every edge of a counter-clockwise outline inward by d, keeping
    mitred corners."""
    n = len(poly)
    out = []
    for i in range(n):
        a, b, c = poly[i - 1], poly[i], poly[(i + 1) % n]
        e0 = norm((b[0] - a[0], b[1] - a[1], 0.0))
        e1 = norm((c[0] - b[0], c[1] - b[1], 0.0))
        in0 = (-e0[1], e0[0])
        in1 = (-e1[1], e1[0])
        # Solve b + in0*d + e0*s = b + in1*d + e1*t for the mitre point.
        bis = (in0[0] + in1[0], in0[1] + in1[1])
        scale = d / (1.0 + in0[0] * in1[0] + in0[1] * in1[1])
        out.append((b[0] + bis[0] * scale, b[1] + bis[1] * scale))
    return out


def bevel_extrude(m, poly, z0, z1, bevel):
    """Prism like `extrude`, with its front and back rims cut at 45 degrees.
    The chamfers catch or miss the light and so draw an outline around the
    shape even when it is seen face-on."""
    if polygon_area(poly) < 0:
        poly = list(reversed(poly))
    inner = inset_polygon(poly, bevel)
    n = len(poly)
    for a, b, c in triangulate(inner):
        pa, pb, pc = inner[a], inner[b], inner[c]
        m.tri((pa[0], pa[1], z1), (pb[0], pb[1], z1), (pc[0], pc[1], z1))
        m.tri((pa[0], pa[1], z0), (pc[0], pc[1], z0), (pb[0], pb[1], z0))
    layers = [(inner, z0), (poly, z0 + bevel), (poly, z1 - bevel), (inner, z1)]
    for k in range(3):
        (la, za), (lb, zb) = layers[k], layers[k + 1]
        for i in range(n):
            j = (i + 1) % n
            m.quad((la[i][0], la[i][1], za), (la[j][0], la[j][1], za),
                   (lb[j][0], lb[j][1], zb), (lb[i][0], lb[i][1], zb))


def ellipsoid(m, centre, radii):
    """Sphere stretched by `radii`; normals follow the stretched surface.
    Segments follow the longest radius."""
    start = len(m.tris)
    r = max(radii)
    sphere(m, (0.0, 0.0, 0.0), 1.0, steps(r, 360.0), steps(r, 180.0, 2))
    rx, ry, rz = radii
    m.transform(lambda p: add(centre, (p[0] * rx, p[1] * ry, p[2] * rz)),
                lambda n: norm((n[0] / rx, n[1] / ry, n[2] / rz)), start)


def clip_convex(poly, x_min, x_max):
    """Cuts a convex XY polygon to the slab x_min <= x <= x_max."""
    def clip(points, keep, cut_x):
        out = []
        for i in range(len(points)):
            a, b = points[i - 1], points[i]
            if keep(b):
                if not keep(a):
                    t = (cut_x - a[0]) / (b[0] - a[0])
                    out.append((cut_x, a[1] + t * (b[1] - a[1])))
                out.append(b)
            elif keep(a):
                t = (cut_x - a[0]) / (b[0] - a[0])
                out.append((cut_x, a[1] + t * (b[1] - a[1])))
        return out
    poly = clip(poly, lambda p: p[0] >= x_min, x_min)
    if poly:
        poly = clip(poly, lambda p: p[0] <= x_max, x_max)
    # Cutting through a corner leaves repeated or collinear points, which
    # would give zero-area triangles.
    changed = True
    while changed and len(poly) >= 3:
        changed = False
        for i in range(len(poly)):
            a, b, c = poly[i - 1], poly[i], poly[(i + 1) % len(poly)]
            turn = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
            if abs(turn) < 1e-9:
                poly.pop(i)
                changed = True
                break
    return poly


def sphere(m, centre, r, seg=None, rings=None):
    seg = seg or steps(r, 360.0)
    rings = rings or steps(r, 180.0, 2)

    def point(i, j):
        th = math.pi * j / rings
        ph = 2 * math.pi * i / seg
        d = (math.sin(th) * math.cos(ph), math.cos(th), -math.sin(th) * math.sin(ph))
        return add(centre, mul(d, r)), d
    for j in range(rings):
        for i in range(seg):
            a, b = point(i, j), point(i, j + 1)
            c, d = point(i + 1, j + 1), point(i + 1, j)
            if j == 0:
                m.tri(a[0], b[0], c[0], a[1], b[1], c[1])
            elif j == rings - 1:
                m.tri(a[0], b[0], d[0], a[1], b[1], d[1])
            else:
                m.quad(a[0], b[0], c[0], d[0], (a[1], b[1], c[1], d[1]))


def cylinder_x(m, centre, r, length, bevel=0.0):
    """Cylinder along X, smooth side, flat caps; `bevel` rounds the rims
    with one chamfer ring so the caps catch the light."""
    seg = steps(r, 360.0)
    cx, cy, cz = centre
    h = length / 2
    rings = [(-h, r - bevel), (-h + bevel, r), (h - bevel, r), (h, r - bevel)] \
        if bevel > 0 else [(-h, r), (h, r)]

    def ring_point(k, i):
        a = 2 * math.pi * i / seg
        x, rr = rings[k]
        return (cx + x, cy + rr * math.cos(a), cz + rr * math.sin(a)), a

    for k in range(len(rings) - 1):
        x0, r0 = rings[k]
        x1, r1 = rings[k + 1]
        # Profile normal of this band, in the (x, radial) plane.
        pn = norm((-(r1 - r0), x1 - x0, 0.0))
        for i in range(seg):
            p00, a0 = ring_point(k, i)
            p01, a1 = ring_point(k, i + 1)
            p10, _ = ring_point(k + 1, i)
            p11, _ = ring_point(k + 1, i + 1)
            n0 = (pn[0], pn[1] * math.cos(a0), pn[1] * math.sin(a0))
            n1 = (pn[0], pn[1] * math.cos(a1), pn[1] * math.sin(a1))
            m.quad(p00, p01, p11, p10, (n0, n1, n1, n0))
    for k, sign in ((0, -1.0), (len(rings) - 1, 1.0)):
        cap_c = (cx + rings[k][0], cy, cz)
        for i in range(seg):
            p0, _ = ring_point(k, i)
            p1, _ = ring_point(k, i + 1)
            if sign > 0:
                m.tri(cap_c, p0, p1)
            else:
                m.tri(cap_c, p1, p0)


def torus_x(m, centre, major, minor):
    """Ring lying in the YZ plane (axis along X)."""
    seg = steps(major + minor, 360.0)
    sides = steps(minor, 360.0)
    for i in range(seg):
        for j in range(sides):
            corners = []
            for di, dj in ((0, 0), (1, 0), (1, 1), (0, 1)):
                u = 2 * math.pi * (i + di) / seg
                v = 2 * math.pi * (j + dj) / sides
                d = (math.sin(v), math.cos(v) * math.cos(u), math.cos(v) * math.sin(u))
                ring = (0.0, major * math.cos(u), major * math.sin(u))
                corners.append((add(add(centre, ring), mul(d, minor)), d))
            (a, na), (b, nb), (c, nc), (d_, nd) = corners
            m.quad(a, b, c, d_, (na, nb, nc, nd))


def sweep_planar(m, path, profile, closed_ends=True):
    """Sweeps a cross-section along a polyline lying in the XY plane.

    `profile` is a closed counter-clockwise list of (u, v, nu, nv): u along
    the path's in-plane left normal, v along +Z, (nu, nv) the outward normal
    there.  The ends get flat caps."""
    frames = []
    for i, p in enumerate(path):
        a = path[max(i - 1, 0)]
        b = path[min(i + 1, len(path) - 1)]
        t = norm(sub(b, a))
        left = (-t[1], t[0], 0.0)
        frames.append((p, t, left))

    def ring(k):
        p, _, left = frames[k]
        pts = []
        for u, v, nu, nv in profile:
            pos = add(add(p, mul(left, u)), (0.0, 0.0, v))
            nrm = add(mul(left, nu), (0.0, 0.0, nv))
            pts.append((pos, nrm))
        return pts

    rings = [ring(k) for k in range(len(path))]
    s = len(profile)
    for k in range(len(path) - 1):
        r0, r1 = rings[k], rings[k + 1]
        for j in range(s):
            a, b = r0[j], r0[(j + 1) % s]
            c, d = r1[(j + 1) % s], r1[j]
            # The profile turns counter-clockwise about the direction of
            # travel, so this order faces outward.
            m.quad(a[0], b[0], c[0], d[0], (a[1], b[1], c[1], d[1]))
    if closed_ends:
        for k, sign in ((0, -1.0), (len(path) - 1, 1.0)):
            centre = frames[k][0]
            pts = rings[k]
            for j in range(s):
                a, b = pts[j][0], pts[(j + 1) % s][0]
                if sign > 0:
                    m.tri(centre, a, b)
                else:
                    m.tri(centre, b, a)


def circle_profile(r):
    sides = steps(r, 360.0)
    out = []
    for j in range(sides):
        a = 2 * math.pi * j / sides
        out.append((r * math.cos(a), r * math.sin(a), math.cos(a), math.sin(a)))
    return out


def rounded_rect_profile(hu, hv, r):
    """Rectangle half-sizes hu x hv with rounded corners of radius r."""
    corner = steps(r, 90.0, 1)
    out = []
    for cu, cv, a0 in ((hu - r, hv - r, 0.0), (-(hu - r), hv - r, 90.0),
                       (-(hu - r), -(hv - r), 180.0), (hu - r, -(hv - r), 270.0)):
        for k in range(corner + 1):
            a = math.radians(a0 + 90.0 * k / corner)
            out.append((cu + r * math.cos(a), cv + r * math.sin(a),
                        math.cos(a), math.sin(a)))
    return out


def arc_points(centre, radius, a_start, a_end, outer):
    """Points along an arc, as many as a tube of outer radius `outer` swept
    along it needs."""
    count = steps(outer, abs(a_end - a_start))
    cx, cy = centre
    out = []
    for k in range(count + 1):
        a = math.radians(a_start + (a_end - a_start) * k / count)
        out.append((cx + radius * math.cos(a), cy + radius * math.sin(a), 0.0))
    return out


# ---------------------------------------------------------------- models

def mirror_z(m, start):
    """Copies the triangles added since `start` to the other side of the
    z = 0 plane, so flat icons read the same from behind."""
    added = m.tris[start:]
    for (p0, n0), (p1, n1), (p2, n2) in added:
        f = lambda v: (v[0], v[1], -v[2])
        # Mirroring flips handedness; swapping two corners keeps the
        # outside counter-clockwise.
        m.tris.append(((f(p0), f(n0)), (f(p2), f(n2)), (f(p1), f(n1))))


def striped_bar(m, x0, x1, y0, y1, depth, relief, stripe, slant):
    """Bar with diagonal stripes standing out as raised, chamfered bands on
    both faces: in one colour that is how the black-and-white stripes of a
    clapper read."""
    width = x1 - x0
    count = int(math.ceil((width + abs(slant)) / stripe)) + 2
    for i in range(-2, count):
        bx0 = x0 + i * stripe
        quad = [(bx0, y0), (bx0 + stripe, y0),
                (bx0 + stripe + slant, y1), (bx0 + slant, y1)]
        piece = clip_convex(quad, x0, x1)
        if len(piece) < 3 or abs(polygon_area(piece)) < 1e-6:
            continue
        if i % 2 == 0:
            half = depth / 2 + relief
            bevel_extrude(m, piece, -half, half, relief * 0.8)
        else:
            extrude(m, piece, -depth / 2, depth / 2)


def make_clapperboard():
    m = Mesh()
    w = 2.0
    x0, x1 = -w / 2, w / 2
    body_top = 0.3
    body_h = 1.3
    # Slate.
    bevel_extrude(m, [(x0, body_top - body_h), (x1, body_top - body_h),
                      (x1, body_top), (x0, body_top)], -0.09, 0.09, 0.04)
    # Raised rule lines dividing the slate into its fields, both faces.
    start = len(m.tris)
    rules = [(x0 + 0.15, x1 - 0.15, 0.02), (x0 + 0.15, x1 - 0.15, -0.36),
             (x0 + 0.15, x1 - 0.15, -0.74)]
    for a, b, y in rules:
        bevel_extrude(m, [(a, y - 0.045), (b, y - 0.045), (b, y + 0.045), (a, y + 0.045)],
                      0.0, 0.14, 0.035)
    for y0, y1 in ((-0.36, 0.02), (-0.74, -0.36)):
        bevel_extrude(m, [(-0.045, y0), (0.045, y0), (0.045, y1), (-0.045, y1)],
                      0.0, 0.14, 0.035)
    mirror_z(m, start)
    # Fixed striped bar sitting on the slate.
    bar_h = 0.26
    striped_bar(m, x0, x1, body_top, body_top + bar_h, 0.16, 0.05, 0.25, 0.2)
    # Clapper stick, hinged at the left end and held open.
    start = len(m.tris)
    striped_bar(m, x0, x1, 0.0, bar_h, 0.16, 0.05, 0.25, -0.2)
    hinge = (x0, body_top + bar_h + 0.015)
    angle = math.radians(24.0)
    m.transform(lambda p: add(rot_z(sub(p, (x0, 0.0, 0.0)), angle),
                              (hinge[0], hinge[1], 0.0)),
                lambda n: rot_z(n, angle), start)
    # Hinge pin across the joint.
    start = len(m.tris)
    cylinder_x(m, (0.0, 0.0, 0.0), 0.08, 0.34, bevel=0.02)
    m.transform(lambda p: add(rot_y(p, math.pi / 2), (x0 + 0.09, hinge[1], 0.0)),
                lambda n: rot_y(n, math.pi / 2), start)
    m.recentre()
    # The open stick's tip swings furthest from the centre; this keeps it
    # clear of the icon square's edge at every angle.
    m.transform(lambda p: mul(p, 0.9), lambda n: n)
    return m


def make_headphones():
    m = Mesh()
    cup_x = 0.95
    band_c = (0.0, -0.15)
    band_r = cup_x
    # Headband: a flat, rounded strip arching over the top.
    path = arc_points(band_c, band_r, 0.0, 180.0, band_r + 0.07)
    sweep_planar(m, path, rounded_rect_profile(0.07, 0.16, 0.05))
    # Padding on the underside of the band's crown.
    pad = arc_points(band_c, band_r - 0.1, 55.0, 125.0, band_r - 0.05)
    sweep_planar(m, pad, rounded_rect_profile(0.05, 0.13, 0.045))
    # Sliders running down from the band ends into the cups.
    for side in (-1.0, 1.0):
        x = side * cup_x
        top = (x, band_c[1] + 0.02, 0.0)
        bottom = (x, -0.5, 0.0)
        sweep_planar(m, [top, bottom] if side > 0 else [bottom, top],
                     rounded_rect_profile(0.05, 0.1, 0.035))
    # Ear cups: a shell with a domed cap outside and a cushion ring inside.
    for side in (-1.0, 1.0):
        cx = side * (cup_x + 0.05)
        cylinder_x(m, (cx, -0.72, 0.0), 0.42, 0.3, bevel=0.06)
        ellipsoid(m, (cx + side * 0.12, -0.72, 0.0), (0.1, 0.3, 0.3))
        torus_x(m, (cx - side * 0.19, -0.72, 0.0), 0.3, 0.1)
    m.recentre()
    return m


def mountain(m, foot_l, foot_r, peak, ground, height):
    """Three-sided relief of a mountain standing on the z = 0 plane: a lit
    and a shaded flank meeting in a ridge that runs from the peak down to
    the front."""
    fl = (foot_l, ground, 0.0)
    fr = (foot_r, ground, 0.0)
    pk = (peak[0], peak[1], 0.0)
    ridge = (peak[0], ground + 0.25 * (peak[1] - ground), height)
    m.tri(fl, ridge, pk)
    m.tri(ridge, fr, pk)
    m.tri(fl, fr, ridge)
    m.tri(fl, pk, fr)


def make_picture():
    m = Mesh()
    W, H = 2.2, 1.7
    F = 0.2       # frame width
    D = 0.24      # frame depth
    ox, oy = W / 2, H / 2
    ix, iy = ox - F, oy - F
    # Frame: four mitred bars with chamfered rims.
    bars = [
        [(-ox, -oy), (ox, -oy), (ix, -iy), (-ix, -iy)],
        [(ox, -oy), (ox, oy), (ix, iy), (ix, -iy)],
        [(ox, oy), (-ox, oy), (-ix, iy), (ix, iy)],
        [(-ox, oy), (-ox, -oy), (-ix, -iy), (-ix, iy)],
    ]
    for b in bars:
        bevel_extrude(m, b, -D / 2, D / 2, 0.06)
    # Canvas, recessed inside the frame.
    box(m, (0.0, 0.0, 0.0), (2 * ix + 0.04, 2 * iy + 0.04, 0.04))
    # Landscape on both faces: two mountains and the sun.
    start = len(m.tris)
    ground = -iy + 0.02
    mountain(m, -ix + 0.05, 0.35, (-0.3, 0.3), ground, 0.22)
    mountain(m, -0.05, ix - 0.05, (0.45, 0.02), ground, 0.16)
    ellipsoid(m, (0.5, 0.33, 0.02), (0.17, 0.17, 0.08))
    m.transform(lambda p: add(p, (0.0, 0.0, 0.02)), lambda n: n, start)
    mirror_z(m, start)
    m.recentre()
    return m


def make_document():
    m = Mesh()
    W, H = 1.5, 2.0
    T = 0.12
    fold = 0.5
    x0, x1, y0, y1 = -W / 2, W / 2, -H / 2, H / 2
    page = [(x0, y0), (x1, y0), (x1, y1 - fold), (x1 - fold, y1), (x0, y1)]
    bevel_extrude(m, page, -T / 2, T / 2, 0.03)
    # The folded-over corner: a wedge on the front face, lying flat along
    # the fold and lifted at its tip, so it shades apart from the page.
    z = T / 2 - 0.01
    a = (x1 - fold, y1 - 0.02)
    b = (x1 - 0.02, y1 - fold)
    c = (x1 - fold, y1 - fold)
    lo = [(a[0], a[1], z), (b[0], b[1], z), (c[0], c[1], z)]
    hi = [(a[0], a[1], z + 0.02), (b[0], b[1], z + 0.02), (c[0], c[1], z + 0.14)]
    m.tri(hi[0], hi[2], hi[1])
    m.tri(lo[0], lo[1], lo[2])
    for i in range(3):
        j = (i + 1) % 3
        m.quad(lo[i], hi[i], hi[j], lo[j])
    # Lines of text on both faces; the top one stops short of the fold.
    start = len(m.tris)
    lines = [(0.58, 0.62), (0.34, 1.1), (0.1, 1.1), (-0.14, 1.1),
             (-0.38, 1.1), (-0.62, 0.7)]
    for y, length in lines:
        lx = x0 + 0.2
        bevel_extrude(m, [(lx, y - 0.055), (lx + length, y - 0.055),
                          (lx + length, y + 0.055), (lx, y + 0.055)],
                      0.0, T / 2 + 0.06, 0.04)
    mirror_z(m, start)
    m.recentre()
    return m


def make_question_mark():
    m = Mesh()
    r_tube = 0.2
    # Hook: an arc over the top that curls down into a short stem.
    arc_c, arc_r = (0.0, 0.55), 0.55
    path = arc_points(arc_c, arc_r, 160.0, -55.0, arc_r + r_tube)
    end = path[-1]
    # These keep the bend's radius (about 0.45) well above the tube's, so
    # the inner side of the tube never folds over itself.
    stem_top = (0.0, -0.35, 0.0)
    ctrl = (0.02, end[1] - 0.2, 0.0)
    # The bend turns through less than a right angle.
    bend = steps(0.45 + r_tube, 90.0)
    for k in range(1, bend + 1):
        t = k / float(bend)
        # Quadratic Bezier from the arc's end, via ctrl, to the stem.
        pa = mul(end, (1 - t) ** 2)
        pb = mul(ctrl, 2 * (1 - t) * t)
        pc = mul(stem_top, t * t)
        path.append(add(add(pa, pb), pc))
    path.append((0.0, -0.52, 0.0))
    sweep_planar(m, path, circle_profile(r_tube))
    # Rounded ends.
    sphere(m, path[0], r_tube)
    sphere(m, path[-1], r_tube)
    # The dot.
    sphere(m, (0.0, -1.06, 0.0), 0.23)
    m.recentre()
    return m


MODELS = [
    ("icon_video.obj", "Clapperboard icon for video files", make_clapperboard),
    ("icon_audio.obj", "Headphones icon for audio files", make_headphones),
    ("icon_image.obj", "Framed picture icon for image files", make_picture),
    ("icon_document.obj", "Document icon for document files", make_document),
    ("icon_unknown.obj", "Question mark icon for unknown files", make_question_mark),
]


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    if len(sys.argv) > 1:
        out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, title, build in MODELS:
        mesh = build()
        count = mesh.write_obj(os.path.join(out_dir, name), title)
        lo, hi = mesh.bounds()
        print("%-18s %5d triangles  x[%.2f, %.2f] y[%.2f, %.2f] z[%.2f, %.2f]"
              % (name, count, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

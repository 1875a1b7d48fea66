/*
 * Implements the rotation and matrix maths behind Quat and Mat4. Rotations are built from an axis
 * and angle, Euler angles or a look direction, and the Euler order Y * X * Z used to build one is
 * the order EulerAngles takes apart. Degenerate input, such as a zero axis or a singular matrix,
 * gives the identity instead of NaN. Matrices are column-major and multiply column vectors, so the
 * right-hand factor applies first.
 */
#include "engine/math/Math.h"

#include <algorithm>

namespace engine {

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
    Vec3 a = axis.Normalized();
    if (a.SqrLength() == 0.0f) return Identity();
    // A quaternion holds the half angle because rotating a vector applies it twice. 90 degrees
    // about +Y gives (0, 0.7071, 0, 0.7071).
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

// A positive x turns +Z towards -Y: Euler(90, 0, 0) maps (0, 0, 1) to (0, -1, 0).
Quat Quat::Euler(const Vec3& d) {
    // Applied to a vector: Z first, then X, then Y, so q = qy * qx * qz.
    Quat qx = AngleAxis(d.x, Vec3::Right());
    Quat qy = AngleAxis(d.y, Vec3::Up());
    Quat qz = AngleAxis(d.z, Vec3::Forward());
    return qy * qx * qz;
}

Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to hold a direction; dividing would blow up rounding noise or give NaN.
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}

namespace {

// Brings an angle into [0, 360): -90 becomes 270 and 725 becomes 5.
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360 in a float, which is
    // outside the range.
    if (r >= 360.0f) r -= 360.0f;
    // Round tiny noise around zero so (0, 0, 0) reads back as (0, 0, 0).
    if (std::fabs(r) < 1e-4f || std::fabs(r - 360.0f) < 1e-4f) r = 0.0f;
    return r;
}

}  // namespace

Vec3 Quat::EulerAngles() const {
    // Rotation matrix entries of R = Ry * Rx * Rz.
    Quat q = Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float m00 = 1 - 2 * (yy + zz);
    float m02 = 2 * (xz + wy);
    float m10 = 2 * (xy + wz);
    float m11 = 1 - 2 * (xx + zz);
    float m12 = 2 * (yz - wx);
    float m20 = 2 * (xz - wy);
    float m22 = 1 - 2 * (xx + yy);
    // -m12 is the sine of the X angle. Rounding can push it just past 1, where asin returns NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    // The four entries read here all carry the cosine of the X angle as a factor. Within about
    // 0.26 degrees of +90 or -90 it is nearly zero, and atan2 would return mostly noise.
    if (std::fabs(sx) < 0.99999f) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ay = std::atan2(-m20, m00);
        // At X = 90 only the difference of Y and Z can be recovered, so Euler(90, 30, 10) reads
        // back as (90, 20, 0), the same rotation. At X = -90 it is their sum.
        az = 0.0f;
    }
    return {Wrap360(ax * kRad2Deg), Wrap360(ay * kRad2Deg), Wrap360(az * kRad2Deg)};
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() == 0.0f) return Identity();
    Vec3 r = Cross(up, f);
    // Also catches a zero up. The 0.9 test avoids crossing f with an axis nearly parallel to it:
    // for f = (0, 1, 0) it uses Right and gets r = (0, 0, 1).
    if (r.SqrLength() < 1e-12f) {
        // Forward is parallel to up: pick any perpendicular right axis.
        r = Cross(std::fabs(f.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), f);
    }
    r = r.Normalized();
    // Unit length already, as f and r are perpendicular unit vectors. It replaces the caller's up,
    // which need not be perpendicular to f.
    Vec3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch makes s four times one quaternion component and divides by it, so the branch is
    // chosen to keep that component well away from zero. Here it is w: the identity has trace 3,
    // so s = 4 and w = 1. A half turn about Y has trace -1 and takes the m11 branch, with s = 4, y
    // = 1 and w = 0.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::Slerp(const Quat& a, const Quat& bIn, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quat b = bIn;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b when the dot product is negative takes the
    // shorter arc.
    if (d < 0) {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    // Nearly equal inputs make sin(th) too small to divide by, so interpolate linearly and
    // renormalise. This also keeps a dot product rounded above 1 away from acos.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    // The weights keep the result on the unit sphere at constant angular speed. For th = 60
    // degrees and t = 0.5 both are 0.5 / 0.866 = 0.577.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

float Angle(const Quat& a, const Quat& b) {
    // atan2 of the relative rotation stays precise for tiny angles, where acos does not.
    Quat r = a.Normalized().Inverse() * b.Normalized();
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // v and |w| are the sine and cosine of the half angle. The absolute value treats q and -q
    // alike, so the result stays within 0 to 180.
    return 2.0f * std::atan2(v, std::fabs(r.w)) * kRad2Deg;
}

// The first three columns are the images of the scaled axes, so a point is scaled, then rotated,
// then moved.
Mat4 Mat4::TRS(const Vec3& t, const Quat& r, const Vec3& s) {
    Vec3 cx = r * Vec3{s.x, 0, 0};
    Vec3 cy = r * Vec3{0, s.y, 0};
    Vec3 cz = r * Vec3{0, 0, s.z};
    Mat4 o;
    o.m[0] = cx.x;
    o.m[1] = cx.y;
    o.m[2] = cx.z;
    o.m[3] = 0;
    o.m[4] = cy.x;
    o.m[5] = cy.y;
    o.m[6] = cy.z;
    o.m[7] = 0;
    o.m[8] = cz.x;
    o.m[9] = cz.y;
    o.m[10] = cz.z;
    o.m[11] = 0;
    o.m[12] = t.x;
    o.m[13] = t.y;
    o.m[14] = t.z;
    o.m[15] = 1;
    return o;
}

// The product applies b first, then this matrix.
Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(r, k) * b.At(k, c);
            o.At(r, c) = s;
        }
    return o;
}

// Takes p with w = 1 and does not read the bottom row or divide by w, so a projection matrix needs
// separate handling.
Vec3 Mat4::TransformPoint(const Vec3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, as a direction has no position.
Vec3 Mat4::TransformVector(const Vec3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Builds the adjugate from cofactors, then divides it by the determinant. Transposing the input
// transposes the result, so the index pattern holds for either storage order.
Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along a[0] to a[3], reusing the cofactors just computed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 o;
    // o is still the identity here. The limit is absolute: a uniform scale of 1e-7 has determinant
    // 1e-21 and counts as singular.
    if (std::fabs(det) < 1e-20f) return o;
    float id = 1.0f / det;
    for (int i = 0; i < 16; ++i) o.m[i] = inv[i] * id;
    return o;
}

}  // namespace engine

#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

// The random numbers of the line simulation. Each stream is a xoshiro256++ generator whose
// state is derived from a tuple of numbers (seed, replication, operation, server, purpose)
// through splitmix64, so every stream is fixed by what it serves and not by the order in which
// the run asks: a seed gives the same figures on any number of threads, and changing one buffer
// leaves every piece's process time and every server's breakdowns as they were. The
// distributions are written here rather than taken from the standard library, whose algorithms
// differ between implementations.

namespace zal::dynamics {

inline std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
}

class RandomStream {
public:
    RandomStream() = default;

    // The stream of one purpose; the parts are mixed in order, so (1, 2) and (2, 1) differ.
    static RandomStream derive(std::uint64_t seed, std::uint64_t a, std::uint64_t b,
                               std::uint64_t c, std::uint64_t d) {
        std::uint64_t x = seed;
        for (const std::uint64_t part : {a, b, c, d}) {
            x = splitmix64(x) ^ part;
        }
        RandomStream r;
        for (auto& word : r.s_) {
            word = splitmix64(x);
        }
        return r;
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17U;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform on [0, 1).
    double uniform() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
    // Uniform on (0, 1]: safe under a logarithm.
    double uniform_open() { return static_cast<double>((next() >> 11U) + 1U) * 0x1.0p-53; }

    double exponential(double mean) { return -mean * std::log(uniform_open()); }

    // Standard normal, by the ziggurat of 128 layers: one draw, a product and a comparison in
    // nearly every case.
    double normal();

private:
    static std::uint64_t rotl(std::uint64_t x, int k) {
        return (x << static_cast<unsigned>(k)) | (x >> static_cast<unsigned>(64 - k));
    }

    std::uint64_t s_[4] = {};
};

// The ziggurat's layers: X[i] is the half-width of layer i (X[0] the base, R beyond which the
// tail lies at X[1], 0 at the top), F[i] = exp(-X[i]^2 / 2).
struct Ziggurat {
    static constexpr int LAYERS = 128;
    static constexpr double R = 3.442619855899;
    static constexpr double V = 9.91256303526217e-3; // the area of each layer
    double x[LAYERS + 1] = {};
    double f[LAYERS + 1] = {};

    Ziggurat() {
        x[1] = R;
        for (int i = 1; i < LAYERS - 1; ++i) {
            x[i + 1] = std::sqrt(-2.0 * std::log(V / x[i] + std::exp(-0.5 * x[i] * x[i])));
        }
        x[LAYERS] = 0.0;
        x[0] = V / std::exp(-0.5 * R * R);
        for (int i = 0; i <= LAYERS; ++i) {
            f[i] = std::exp(-0.5 * x[i] * x[i]);
        }
    }
    static const Ziggurat& table() {
        static const Ziggurat TABLE;
        return TABLE;
    }
};

inline double RandomStream::normal() {
    const Ziggurat& z = Ziggurat::table();
    for (;;) {
        const std::uint64_t bits = next();
        const auto i = static_cast<int>(bits & 0x7FU);
        // The top 53 bits, as a number in (-1, 1).
        const double u = static_cast<double>(bits >> 11U) * 0x1.0p-52 - 1.0;
        const double x = u * z.x[i];
        if (std::abs(x) < z.x[i + 1]) {
            return x;
        }
        if (i == 0) {
            // Beyond R: Marsaglia's tail.
            double a = 0.0;
            double b = 0.0;
            do {
                a = -std::log(uniform_open()) / Ziggurat::R;
                b = -std::log(uniform_open());
            } while (2.0 * b < a * a);
            return u < 0.0 ? -(Ziggurat::R + a) : Ziggurat::R + a;
        }
        const double y = z.f[i] + uniform() * (z.f[i + 1] - z.f[i]);
        if (y < std::exp(-0.5 * x * x)) {
            return x;
        }
    }
}

// Gamma variates of one shape (Marsaglia and Tsang); a shape below 1 is drawn at shape + 1 and
// scaled by U^(1/shape).
class GammaSampler {
public:
    GammaSampler() = default;
    explicit GammaSampler(double shape)
        : boost_(shape < 1.0), inv_shape_(1.0 / shape),
          d_((boost_ ? shape + 1.0 : shape) - 1.0 / 3.0), c_(1.0 / std::sqrt(9.0 * d_)) {}

    // A variate of mean `shape` (scale 1).
    double draw(RandomStream& r) const {
        double g = 0.0;
        for (;;) {
            double x = 0.0;
            double v = 0.0;
            do {
                x = r.normal();
                v = 1.0 + c_ * x;
            } while (v <= 0.0);
            v = v * v * v;
            const double u = r.uniform_open();
            const double x2 = x * x;
            if (u < 1.0 - 0.0331 * x2 * x2 ||
                std::log(u) < 0.5 * x2 + d_ * (1.0 - v + std::log(v))) {
                g = d_ * v;
                break;
            }
        }
        if (boost_) {
            g *= std::pow(r.uniform_open(), inv_shape_);
        }
        return g;
    }

private:
    bool boost_ = false;
    double inv_shape_ = 1.0;
    double d_ = 2.0 / 3.0;
    double c_ = 1.0 / std::sqrt(6.0);
};

} // namespace zal::dynamics

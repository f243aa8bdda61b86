// A mixture of full Gaussians against OpenCV's EM, which reads the same weights, means and covariances from its own
// stored form and is timed on its log-likelihood of one sample.
#include "Models.h"
#include "Workloads.h"

#include <cmath>
#include <memory>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/ml.hpp>

namespace Benchmarks {
namespace {

constexpr int Components = 8;
constexpr int Dimension = 16;

// One mixture held by both libraries, with the same inputs. The seeds are fixed, so a second pair
// has the same model and samples.
struct CMixturePair {
    CInputs Inputs{Dimension};
    Bsl::CPtr<Folion::IProbabilityDistribution> Ours;
    cv::Ptr<cv::ml::EM> Peer = cv::ml::EM::create();
    std::vector<cv::Mat> Samples;

    CMixturePair()
    {
        std::mt19937 generator(5);
        std::normal_distribution<double> normal;
        cv::Mat weights(1, Components, CV_64F);
        cv::Mat means(Components, Dimension, CV_64F);
        std::vector<cv::Mat> covariances;
        std::string components;
        for (int k = 0; k < Components; ++k) {
            // Raw weights 1 to 8, divided after the loop by their sum of 36, so the components get
            // 1/36 to 8/36.
            weights.at<double>(k) = 1 + k;
            // A A' + I is symmetric and positive definite.
            cv::Mat factor(Dimension, Dimension, CV_64F);
            std::generate(factor.begin<double>(), factor.end<double>(), [&] { return 0.3 * normal(generator); });
            cv::Mat covariance = factor * factor.t() + cv::Mat::eye(Dimension, Dimension, CV_64F);
            covariances.push_back(covariance);
            std::generate(means.ptr<double>(k), means.ptr<double>(k) + Dimension, [&] { return normal(generator); });
            components += componentXml(means.row(k), covariance);
        }
        weights /= cv::sum(weights)[0];
        for (int k = 0; k < Components; ++k) {
            const std::string weight = Text("<Weight Value=\"", weights.at<double>(k), "\"/>");
            // Fills the first empty weight element left, which is component k's, since the
            // components were appended in order and the filled ones no longer match. 9 is the
            // length of the empty element.
            components.replace(components.find("<Weight/>"), 9, weight);
        }
        Ours = LoadFromXml<Folion::IProbabilityDistribution>(
            "<ProbabilityDistribution ExternalName=\"Folion.MixtureDistribution\">" + components
            + "</ProbabilityDistribution>");
        readPeer(weights, means, covariances);
        for (const auto& values : Inputs.Values) {
            // The matrix wraps the input's memory without a copy, so the vectors in Inputs must
            // stay alive and keep their size while Samples is used.
            Samples.emplace_back(1, Dimension, CV_64F, const_cast<double*>(values.data()));
        }
    }

    // The Gaussian is written as its inverse covariance, row by row, and the factor before the
    // exponent, (2π)^(-D/2) / sqrt(det); with 16 dimensions the power is -8. The weight stays
    // empty here because the sum of all weights isn't known yet.
    static std::string componentXml(const cv::Mat& mean, const cv::Mat& covariance)
    {
        const cv::Mat inverse = covariance.inv(cv::DECOMP_CHOLESKY);
        const double normalization =
            std::pow(2 * std::numbers::pi, -Dimension / 2.) / std::sqrt(cv::determinant(covariance));
        std::string rows;
        for (int i = 0; i < Dimension; ++i) {
            rows += Text("<Row Value=\"", ValuesText(inverse.row(i)), "\"/>");
        }
        return Text("<MixtureComponent><Weight/><ProbabilityDistribution ExternalName=\"Folion.GaussianDistribution\">"
                    "<Mean Value=\"",
            ValuesText(mean), "\"/><InverseCovariation>", rows, "</InverseCovariation><Normalization Value=\"",
            normalization, "\"/></ProbabilityDistribution></MixtureComponent>");
    }

    static std::string ValuesText(const cv::Mat& row)
    {
        return Benchmarks::ValuesText(std::vector<double>(row.begin<double>(), row.end<double>()));
    }

    // Gives EM its model without training: the parameters are written as YAML in memory, under the
    // keys that EM reads, and read back. Epsilon and the iterations concern training, which isn't
    // run here; "generic" means full covariances.
    void readPeer(const cv::Mat& weights, const cv::Mat& means, const std::vector<cv::Mat>& covariances)
    {
        cv::FileStorage out(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        out << "training_params"
            << "{"
            << "nclusters" << Components << "cov_mat_type"
            << "generic"
            << "epsilon" << 1e-6 << "iterations" << 100 << "}";
        out << "weights" << weights << "means" << means << "covs"
            << "[";
        for (const cv::Mat& covariance : covariances) {
            out << covariance;
        }
        out << "]";
        const cv::FileStorage in(out.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
        Peer->read(in.root());
    }

    // predict2 returns the log-likelihood first and the index of the likeliest component second;
    // noArray skips the posteriors.
    double PeerLogLikelihood(size_t input) const { return Peer->predict2(Samples[input], cv::noArray())[0]; }
};

CWorkload mixtureWorkload()
{
    // Held by the check and both timed functions, so the pair lives as long as they do.
    const auto pair = std::make_shared<CMixturePair>();
    CWorkload workload{"Mixture", "8 full Gaussians, 16 dimensions", 0.33,
        [pair] {
            for (size_t input = 0; input < pair->Samples.size(); ++input) {
                const double ours = pair->Ours->CalcLogProbability(pair->Inputs.Values[input].data(), Dimension);
                const double peer = pair->PeerLogLikelihood(input);
                // A relative tolerance with a floor: a peer's value of -20 allows 2e-5, and one
                // between -1 and 1 allows 1e-6.
                if (std::abs(ours - peer) > 1e-6 * std::max(1., std::abs(peer))) {
                    return Text("input ", input, ": log-likelihood ", ours, " against the peer's ", peer);
                }
            }
            return std::string();
        },
        {}, {}};
    workload.Ours = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(pair->Inputs.Values.size()),
            [&](int input) { Keep(pair->Ours->CalcLogProbability(pair->Inputs.Values[input].data(), Dimension)); });
    };
    workload.Peer = [pair](benchmark::State& state) {
        RunInTurn(
            state, static_cast<int>(pair->Samples.size()), [&](int input) { Keep(pair->PeerLogLikelihood(input)); });
    };
    // Each call builds a pair of its own, so a runner shares neither its model nor its position
    // with another runner or with the timed sides. The index steps through the inputs and wraps
    // round.
    workload.OwnRunner = [] {
        return [own = std::make_shared<CMixturePair>(), input = std::size_t{0}]() mutable {
            Keep(own->Ours->CalcLogProbability(own->Inputs.Values[input].data(), Dimension));
            input = (input + 1) % own->Inputs.Values.size();
        };
    };
    return workload;
}

// Initialized at namespace scope, so the model is built and read back before main runs, whatever
// the filter.
const CRegistration mixture(mixtureWorkload());

} // namespace
} // namespace Benchmarks
